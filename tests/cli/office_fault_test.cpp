// A Word export that records an error but still saves what it built (the
// exporter's documented behaviour for a failing call after the rows) must
// not replace the target: the batch mode writes nothing when the export
// recorded an error.

#include "cli/batch_export.h"
#include "cli_test_support.h"
#include "db/format_settings.h"
#include "export/automation/automation_object.h"
#include "export/automation/ole_error.h"
#include "export/office/word_processing/word_server.h"

#include <gtest/gtest.h>

namespace {

using namespace clitest;

// Forwards every call to a real server object, except calls of `member`,
// which fail. Objects it hands out are wrapped the same way; wrapped objects
// passed back as arguments are unwrapped, so the server sees its own.
class FailingMemberObject : public AutomationObject {
public:
    FailingMemberObject(std::shared_ptr<AutomationObject> inner, std::string member)
        : m_inner(std::move(inner))
        , m_member(std::move(member)) {}

protected:
    OleVariant invoke(std::string_view name, InvokeKind kind, std::span<const OleArg> args,
                      std::span<const NamedArg> named) override {
        if (sameOleName(name, m_member))
            throw AutomationFault(OleCode::exception, "Injected failure of " + m_member);
        ArgList list;
        for (const OleArg& arg : args)
            list.push_back(arg.isByRef() ? arg : OleArg(unwrapped(arg.value())));
        NamedArgList namedList;
        for (const NamedArg& arg : named)
            namedList.push_back(
                {arg.name, arg.value.isByRef() ? arg.value : OleArg(unwrapped(arg.value.value()))});
        OleVariant result;
        switch (kind) {
        case InvokeKind::Get:
            result = m_inner->get(name, std::move(list));
            break;
        case InvokeKind::Put:
            m_inner->put(name, list.at(0));
            break;
        case InvokeKind::Method:
            result = m_inner->call(name, std::move(list), std::move(namedList));
            break;
        }
        if (result.isObject())
            return OleVariant(std::make_shared<FailingMemberObject>(result.object(), m_member));
        return result;
    }

private:
    static OleVariant unwrapped(const OleVariant& value) {
        if (value.isObject())
            if (auto* wrapper = dynamic_cast<FailingMemberObject*>(value.object().get()))
                return OleVariant(wrapper->m_inner);
        return value;
    }

    std::shared_ptr<AutomationObject> m_inner;
    std::string m_member;
};

class OfficeFault : public testing::Test {
protected:
    void SetUp() override {
        setFormatSettings(FormatSettings());
        registerWordServer(m_realServers);
        m_faultyServers.registerServer("Word.Application", [this] {
            return std::make_shared<FailingMemberObject>(
                m_realServers.createOleObject("Word.Application").object(), "UpdateAutoFormat");
        });
    }

    TempDir m_dir;
    AutomationRegistry m_realServers;
    AutomationRegistry m_faultyServers;
};

TEST_F(OfficeFault, WordExportThatRecordedAnErrorKeepsTheOldFile) {
    writeFile(m_dir.file("list.txt"), priceList({{"100", "Schraube", 5, 10}}));
    writeFile(m_dir.file("out.docx"), "old document");
    BatchExportRequest request;
    request.priceLists = {m_dir.file("list.txt")};
    request.fileName = m_dir.file("out.docx");
    request.format = TExportFormat::efWord;
    request.documentServers = &m_faultyServers;
    try {
        runBatchExport(request, nullptr);
        FAIL() << "an export with a recorded error was reported as done";
    } catch (const BatchError& error) {
        EXPECT_NE(std::string(error.what()).find("Injected failure of UpdateAutoFormat"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(readFile(m_dir.file("out.docx")), "old document");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"list.txt", "out.docx"}));
}

} // namespace
