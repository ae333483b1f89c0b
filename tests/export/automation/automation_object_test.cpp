/*
 * Tests late-bound calls on automation objects through OleVariant. Names resolve ignoring case,
 * get and method calls both reach plain members, and positional and named arguments fill a
 * method's declared parameters. Refused calls surface as EOleError with short system texts. Sample
 * builds its member table once, in a function-local static shared by every instance. Each instance
 * creates its child on first read, so chains of get calls reach nested objects. SelfReleasing
 * checks that an object stays alive through a call that drops its last owner via a by-reference
 * argument.
 */
#include "export/automation/automation_object.h"
#include "export/automation/dispatch_object.h"
#include "export/automation/ole_error.h"
#include "support/error_message.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A small server object with a fixed member table:
//   Caption        read/write property
//   Count          read-only property
//   Sum(A, B=0)    method: A + B
//   Child          the object's child Sample (made at the first read)
//   Fail           raises a fault with a description
//   Crash          raises a std::runtime_error
//   Nested         calls an unknown member on a child
class Sample : public DispatchObject {
public:
    // Every Sample hands the same static table to its base.
    Sample()
        : DispatchObject(members()) {}

    std::string m_caption = "start";
    std::shared_ptr<Sample> m_child;

private:
    // The table is built by an immediately invoked lambda on first use and kept for the rest of
    // the program.
    static const DispatchTable<Sample>& members() {
        static const DispatchTable<Sample> table = [] {
            DispatchTable<Sample> t;
            t.property(
                "Caption", [](Sample& self) { return OleVariant(self.m_caption); },
                [](Sample& self, const OleVariant& value) { self.m_caption = value.toString(); });
            t.member("Count", [](Sample&) { return OleVariant(std::int32_t{3}); });
            // Sum declares two parameters with one required, so B may be absent. An absent B
            // arrives marked missing and counts as 0. With A=2 and B=5 the result is 7.
            t.method("Sum", {"A", "B"}, 1, [](Sample&, std::span<const OleVariant> p) {
                const std::int32_t b = p[1].isMissing() ? 0 : p[1].toInt32();
                return OleVariant(p[0].toInt32() + b);
            });
            // The child is created on the first read and kept, so later reads return the same
            // object. Each child's Caption starts at "start".
            t.member("Child", [](Sample& self) {
                if (!self.m_child)
                    self.m_child = std::make_shared<Sample>();
                return OleVariant(self.m_child);
            });
            // The expected message is "The disk is full", so the trailing period and line break
            // are trimmed before the text reaches the caller.
            t.member("Fail", [](Sample&) -> OleVariant {
                throw AutomationFault(OleCode::exception, "The disk is full.\r\n");
            });
            t.member("Crash", [](Sample&) -> OleVariant {
                throw std::runtime_error("index out of range.");
            });
            // The inner object's unknown-member error passes through unchanged, so the message
            // names 'Nope', not 'Nested'.
            t.member("Nested",
                     [](Sample&) { return OleVariant(std::make_shared<Sample>()).get("Nope"); });
            return t;
        }();
        return table;
    }
};

// method() raises std::invalid_argument both for this five-name list and for a required count
// larger than the list it is given.
TEST(DispatchTable, RefusesMoreParametersThanItBinds) {
    DispatchTable<Sample> table;
    EXPECT_THROW(table.method("Five", {"A", "B", "C", "D", "E"}, 0,
                              [](Sample&, std::span<const OleVariant>) { return OleVariant(); }),
                 std::invalid_argument);
    EXPECT_THROW(table.method("Required", {"A"}, 2,
                              [](Sample&, std::span<const OleVariant>) { return OleVariant(); }),
                 std::invalid_argument);
}

const auto messageOf = &testsupport::messageOf<EOleError>;

// Each put writes the spelling it used, and a get by the canonical name reads it back. This shows
// all four spellings reach the same property.
TEST(AutomationObjectNames, MembersResolveIgnoringCase) {
    const OleVariant object(std::make_shared<Sample>());
    for (const char* name : {"Caption", "caption", "CAPTION", "cApTiOn"}) {
        object.put(name, std::string(name));
        EXPECT_EQ(object.get("Caption").toString(), name);
    }
    EXPECT_EQ(object.call("SUM", {std::int32_t{2}, std::int32_t{5}}).toInt32(), 7);
}

// Unknown names give the same "Method ... not supported" text whether they are read, written or
// called.
TEST(AutomationObjectNames, UnknownMemberIsNotSupported) {
    const OleVariant object(std::make_shared<Sample>());
    const struct {
        const char* name;
        std::function<void()> action;
        const char* message;
    } cases[] = {
        {"get", [&] { object.get("Visible"); },
         "Method 'Visible' not supported by automation object"},
        {"put", [&] { object.put("Captions", "x"); },
         "Method 'Captions' not supported by automation object"},
        {"method", [&] { object.call("Quit"); },
         "Method 'Quit' not supported by automation object"},
        {"nested call keeps the inner name", [&] { object.get("Nested"); },
         "Method 'Nope' not supported by automation object"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageOf(c.action), c.message) << c.name;
}

// Count is a plain member, so calling it as a method reads it like a get. get also passes
// arguments to a method: Sum with only A=4 gives 4.
TEST(AutomationObjectCalls, GetAndMethodBothReadAMember) {
    const OleVariant object(std::make_shared<Sample>());
    EXPECT_EQ(object.get("Count").toInt32(), 3);
    EXPECT_EQ(object.call("Count").toInt32(), 3);
    EXPECT_EQ(object.get("Sum", {std::int32_t{4}}).toInt32(), 4);
}

// Named arguments match parameter names ignoring case, in any order: b=5 and A=1 give 6. A
// positional A with a named B also works, giving 1+2=3.
TEST(AutomationObjectCalls, NamedArgumentsFillTheirParameter) {
    const OleVariant object(std::make_shared<Sample>());
    EXPECT_EQ(object.call("Sum", {}, {{"b", std::int32_t{5}}, {"A", std::int32_t{1}}}).toInt32(),
              6);
    EXPECT_EQ(object.call("Sum", {std::int32_t{1}}, {{"B", std::int32_t{2}}}).toInt32(), 3);
}

// Each get of Child returns the same stored object, so the second chain sees the put made through
// the first. The two outer levels keep "start".
TEST(AutomationObjectCalls, ChainHelperReachesNestedObjects) {
    const OleVariant object(std::make_shared<Sample>());
    object.get("Child").get("Child").put("Caption", "deep");
    EXPECT_EQ(object.get("Child").get("Child").get("Caption").toString(), "deep");
    EXPECT_EQ(object.get("Child").get("Caption").toString(), "start");
    EXPECT_EQ(object.get("Caption").toString(), "start");
}

// A named A after a positional A gives "Parameter not found", the same text as an unknown name.
// Passing the missing marker for a required parameter counts as leaving it out.
TEST(AutomationObjectCalls, RefusedCallsGiveTheSystemMessage) {
    const OleVariant object(std::make_shared<Sample>());
    const struct {
        const char* name;
        std::function<void()> action;
        const char* message;
    } cases[] = {
        {"put on read-only", [&] { object.put("Count", std::int32_t{1}); }, "Member not found"},
        {"too many arguments",
         [&] {
             object.call("Sum", {std::int32_t{1}, std::int32_t{2}, std::int32_t{3}});
         },
         "Invalid number of parameters"},
        {"required argument absent", [&] { object.call("Sum"); }, "Parameter not optional"},
        {"required argument missing", [&] { object.call("Sum", {OleVariant::missing()}); },
         "Parameter not optional"},
        {"unknown named argument",
         [&] {
             object.call("Sum", {std::int32_t{1}}, {{"C", std::int32_t{1}}});
         },
         "Parameter not found"},
        {"named argument given twice",
         [&] {
             object.call("Sum", {std::int32_t{1}}, {{"A", std::int32_t{1}}});
         },
         "Parameter not found"},
        {"argument of the wrong kind", [&] { object.call("Sum", {"x"}); }, "Type mismatch"},
        {"server description trimmed", [&] { object.call("Fail"); }, "The disk is full"},
        {"other server errors by their text", [&] { object.call("Crash"); }, "index out of range"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageOf(c.action), c.message) << c.name;
}

// The code the fault was raised with is kept on the EOleError, not only its text.
TEST(AutomationObjectCalls, FaultCodeReachesTheCaller) {
    const OleVariant object(std::make_shared<Sample>());
    try {
        object.call("Fail");
        FAIL() << "no error";
    } catch (const EOleError& error) {
        EXPECT_EQ(error.code(), OleCode::exception);
    }
}

// An object whose method assigns its first argument (by reference) and
// notes whether it was destroyed meanwhile.
class SelfReleasing : public AutomationObject {
public:
    // Holds a reference to the caller's flag, so that flag must outlive the object.
    explicit SelfReleasing(bool& destroyed)
        : m_destroyed(destroyed) {}
    ~SelfReleasing() override { m_destroyed = true; }

    bool* report = nullptr; // set to whether the object was destroyed mid-call

protected:
    // Assigns an empty variant through the first by-reference argument. In the test this drops the
    // holder's only reference. It then records whether the destructor has already run.
    OleVariant invoke(std::string_view, InvokeKind, std::span<const OleArg> args,
                      std::span<const NamedArg>) override {
        args[0].setValue(OleVariant());
        *report = m_destroyed;
        return OleVariant(std::int32_t{1});
    }

private:
    bool& m_destroyed;
};

// A call that drops the caller's last reference through a by-reference
// argument must still run on a live object; a call that cannot drop one
// (nothing by reference holds the object) leaves the object's count alone.
TEST(AutomationObjectCalls, ACallThatReleasesTheLastReferenceFinishesOnALiveObject) {
    // Starts true, so the later check fails unless invoke really writes to it.
    bool destroyed = false;
    bool destroyedDuringCall = true;
    auto object = std::make_shared<SelfReleasing>(destroyed);
    object->report = &destroyedDuringCall;
    OleVariant holder(std::move(object));
    // This raw pointer does not own the object. Once holder lets go, the call machinery alone must
    // keep the object alive until invoke returns.
    AutomationObject* target = holder.object().get(); // holder is the only owner
    EXPECT_EQ(target->call("Release", ArgList{byRef(holder)}), OleVariant(std::int32_t{1}));
    EXPECT_FALSE(destroyedDuringCall);
    // Destruction follows the return, and holder ends empty because invoke assigned an empty
    // variant through the reference.
    EXPECT_TRUE(destroyed) << "released once the call returned";
    EXPECT_TRUE(holder.isEmpty());
}

// invokeKindName gives these lower-case spellings.
TEST(InvokeKindNames, AsLogged) {
    EXPECT_STREQ(invokeKindName(InvokeKind::Get), "get");
    EXPECT_STREQ(invokeKindName(InvokeKind::Put), "put");
    EXPECT_STREQ(invokeKindName(InvokeKind::Method), "method");
}

} // namespace
