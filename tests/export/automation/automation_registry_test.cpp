/*
 * Tests for AutomationRegistry, which maps server names to factories and to running objects.
 * createOleObject calls the registered factory, and getActiveOleObject returns what
 * registerActiveObject stored. Each failure surfaces as an EOleError with a fixed message and
 * code. The lookups use mixed letter case, which shows that names match regardless of case. The
 * App object answers its Id member with its constructor argument, so a test can tell which factory
 * call or which running instance a returned variant holds.
 */
#include "export/automation/automation_registry.h"
#include "export/automation/dispatch_object.h"
#include "export/automation/ole_error.h"
#include "support/error_message.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// An application object that answers Id with the number it was made with.
class App : public DispatchObject {
public:
    // Every App hands DispatchObject the same static member table, and the Id entry reads this
    // instance's m_id through the self reference.
    explicit App(int id)
        : DispatchObject(members())
        , m_id(id) {}

private:
    static const DispatchTable<App>& members() {
        // The table is a function-local static built by an immediately invoked lambda, so it is
        // filled once, on the first App construction.
        static const DispatchTable<App> table = [] {
            DispatchTable<App> t;
            // Id is returned as a 32-bit integer variant, which is what toInt32() in the tests
            // reads back.
            t.member("Id", [](App& self) { return OleVariant(std::int32_t{self.m_id}); });
            return t;
        }();
        return table;
    }

    int m_id;
};

// messageOf is instantiated for EOleError; its result for a lambda is compared with the expected
// error text of the call made inside it.
const auto messageOf = &testsupport::messageOf<EOleError>;

TEST(AutomationRegistry, StartCallsTheFactoryEachTime) {
    AutomationRegistry registry;
    int started = 0;
    // The factory increments the counter on each call, so Ids 1 then 2 prove that createOleObject
    // runs the factory every time rather than reusing an object. The second lookup is in lower
    // case.
    registry.registerServer("Word.Application", [&] { return std::make_shared<App>(++started); });
    EXPECT_EQ(registry.createOleObject("Word.Application").get("Id").toInt32(), 1);
    EXPECT_EQ(registry.createOleObject("word.application").get("Id").toInt32(), 2);
}

TEST(AutomationRegistry, AttachFindsOnlyARunningServer) {
    AutomationRegistry registry;
    registry.registerServer("Excel.Application", [] { return std::make_shared<App>(1); });
    // A registered server with no running object fails with "Operation unavailable", not with the
    // unregistered-name message.
    EXPECT_EQ(messageOf([&] { registry.getActiveOleObject("Excel.Application"); }),
              "Operation unavailable");

    const auto running = std::make_shared<App>(7);
    // The registration uses different letter case from the lookup below and is still found.
    registry.registerActiveObject("EXCEL.Application", running);
    const OleVariant attached = registry.getActiveOleObject("Excel.Application");
    // The variant holds the very shared pointer registered; a factory-made App would have had Id 1
    // instead.
    EXPECT_EQ(attached.object(), running);

    // Revoking drops only the running object; the server stays registered, so the error is again
    // "Operation unavailable".
    registry.revokeActiveObject("Excel.Application");
    EXPECT_EQ(messageOf([&] { registry.getActiveOleObject("Excel.Application"); }),
              "Operation unavailable");
}

TEST(AutomationRegistry, UnregisteredIdentifierIsAnInvalidClassString) {
    AutomationRegistry registry;
    registry.registerServer("Word.Application", [] { return std::make_shared<App>(1); });
    EXPECT_EQ(messageOf([&] { registry.createOleObject("Excel.Application"); }),
              "Invalid class string");
    EXPECT_EQ(messageOf([&] { registry.getActiveOleObject("Excel.Application"); }),
              "Invalid class string");
    // registerActiveObject also rejects an unknown name, so a running object can only be attached
    // to a registered server.
    EXPECT_EQ(messageOf([&] {
                  registry.registerActiveObject("Excel.Application", std::make_shared<App>(1));
              }),
              "Invalid class string");

    registry.registerActiveObject("Word.Application", std::make_shared<App>(2));
    // Unregistering takes the running object with it: the later lookup reports "Invalid class
    // string" rather than returning the object registered above.
    registry.unregisterServer("WORD.APPLICATION");
    EXPECT_FALSE(registry.isRegistered("Word.Application"));
    EXPECT_EQ(messageOf([&] { registry.getActiveOleObject("Word.Application"); }),
              "Invalid class string");
}

TEST(AutomationRegistry, FailingFactoriesGiveTheirMessage) {
    // Each case pairs a factory behaviour with the what() text and code() expected. The trailing
    // period and CRLF of a description are dropped, a fault without a description gets "OLE error"
    // plus its code in eight hex digits, and other exceptions, a null object and an empty factory
    // map to the shown codes.
    const struct {
        const char* name;
        AutomationRegistry::ServerFactory factory;
        const char* message;
        std::uint32_t code;
    } cases[] = {
        {"fault with description",
         []() -> std::shared_ptr<AutomationObject> {
             throw AutomationFault(0x80070005, "Access is denied.\r\n");
         },
         "Access is denied", 0x80070005},
        {"fault without description",
         []() -> std::shared_ptr<AutomationObject> { throw AutomationFault(0x80070005); },
         "OLE error 80070005", 0x80070005},
        {"other error",
         []() -> std::shared_ptr<AutomationObject> { throw std::runtime_error("no memory."); },
         "no memory", OleCode::serverExecFailure},
        {"no object", [] { return std::shared_ptr<AutomationObject>(); }, "Server execution failed",
         OleCode::serverExecFailure},
        {"no factory", AutomationRegistry::ServerFactory(), "Class not registered",
         OleCode::classNotRegistered},
    };
    // Each case gets a fresh registry, so no factory from an earlier case is left behind.
    for (const auto& c : cases) {
        AutomationRegistry registry;
        registry.registerServer("Word.Application", c.factory);
        try {
            registry.createOleObject("Word.Application");
            // Reached only if createOleObject returned normally; ADD_FAILURE records the case and
            // lets the loop go on.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EOleError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.name;
            EXPECT_EQ(error.code(), c.code) << c.name;
        }
    }
}

TEST(AutomationRegistry, RegisteringAgainReplacesTheFactory) {
    AutomationRegistry registry;
    registry.registerServer("Word.Application", [] { return std::make_shared<App>(1); });
    // Registering the same name again, in other letter case, replaces the first factory rather
    // than adding a second one, so the object made has Id 2.
    registry.registerServer("word.application", [] { return std::make_shared<App>(2); });
    EXPECT_EQ(registry.createOleObject("Word.Application").get("Id").toInt32(), 2);
}

} // namespace
