#pragma once

#include <string>

// The window's messages about importing a price list, each naming the file
// it concerns.

// "Cannot import <file>: <reason>"; the reason alone when it names the file
// already.
std::string importErrorMessage(const std::string& fileName, const std::string& reason);

// Why a command-line argument names no file to import: "File not found"
// for a name that does not exist (a dangling link included), "it is a
// folder" for a directory; empty for anything else, which is imported.
std::string argumentNamesNoFile(const std::string& argument);
