/*
 * Implements two helpers for the word document tests. listing joins the names that
 * testsupport::namesIn returns for the folder, one blank between each. readZipMember opens the
 * archive read-only with libzip's consistency check, reads one member in 64 KiB pieces, and closes
 * both handles before it throws any error.
 */
#include "word_test_support.h"

#include <stdexcept>
#include <zip.h>

std::string listing(const TempDir& dir) {
    std::string out;
    for (const std::string& name : testsupport::namesIn(dir.path()))
        out += (out.empty() ? "" : " ") + name;
    return out;
}

std::string readZipMember(const std::string& archive, const std::string& member) {
    int code = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!zip)
        throw std::runtime_error("cannot open zip " + archive + " (" + std::to_string(code) + ")");
    zip_file_t* file = zip_fopen(zip, member.c_str(), 0);
    if (!file) {
        zip_close(zip);
        throw std::runtime_error("no member " + member + " in " + archive);
    }
    std::string out;
    char buffer[65536];
    zip_int64_t n;
    while ((n = zip_fread(file, buffer, sizeof buffer)) > 0)
        out.append(buffer, std::size_t(n));
    zip_fclose(file);
    zip_close(zip);
    // n holds the last zip_fread result, so a negative value means the read failed; both handles
    // are already closed at this point.
    if (n < 0)
        throw std::runtime_error("cannot read member " + member);
    return out;
}
