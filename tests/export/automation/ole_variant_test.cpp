/*
 * Tests OleVariant, the value passed to and from automation calls: which constructors exist and
 * what kind each gives, equality, and the coercions to int, double, bool and string with their
 * rounding and refusals. They also check that member calls are refused on anything but an object.
 * Two small AutomationObject subclasses act as servers: Dummy answers every call with an empty
 * variant, and Swapper exchanges its two arguments. Errors are EOleError, carrying a code and the
 * system message text. OleArg wraps a variant either by value or, through byRef, as a reference to
 * a caller's variable that the server can write.
 */
#include "export/automation/automation_object.h"
#include "export/automation/ole_error.h"
#include "export/automation/ole_variant.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// Integers of other widths and raw pointers must not slip into a variant as
// something else (a 64-bit count truncated, a pointer turned into a Boolean).
static_assert(!std::is_constructible_v<OleVariant, std::int64_t>);
// A size is refused like a 64-bit integer, so it needs an explicit conversion to std::int32_t
// before it can become a variant.
static_assert(!std::is_constructible_v<OleVariant, std::size_t>);
// A lone char has no constructor to fall into either.
static_assert(!std::is_constructible_v<OleVariant, char>);
static_assert(!std::is_constructible_v<OleVariant, const int*>);
// A mutable char* must still construct a variant, unlike const int*.
static_assert(std::is_constructible_v<OleVariant, char*>);
// OleArg has the same refusal, so a wide integer cannot reach an argument list through the
// argument wrapper either.
static_assert(!std::is_constructible_v<OleArg, std::int64_t>);

// A minimal object whose invoke ignores name, kind and arguments and returns an empty variant. It
// is used only where a variant must hold some object.
class Dummy : public AutomationObject {
protected:
    OleVariant invoke(std::string_view, InvokeKind, std::span<const OleArg>,
                      std::span<const NamedArg>) override {
        return {};
    }
};

// A null shared_ptr does not give an Object variant: it gives Empty, not an Object with no target.
TEST(OleVariantKinds, EachConstructorGivesItsKind) {
    const struct {
        const char* name;
        OleVariant value;
        VarType type;
    } cases[] = {
        {"default", OleVariant(), VarType::Empty},
        {"null", OleVariant::null(), VarType::Null},
        {"missing", OleVariant::missing(), VarType::Missing},
        {"true", OleVariant(true), VarType::Boolean},
        {"int", OleVariant(std::int32_t{-7}), VarType::Integer},
        {"double", OleVariant(2.5), VarType::Double},
        {"literal", OleVariant("abc"), VarType::String},
        {"std::string", OleVariant(std::string("abc")), VarType::String},
        {"string_view", OleVariant(std::string_view("abc")), VarType::String},
        {"object", OleVariant(std::make_shared<Dummy>()), VarType::Object},
        {"null object", OleVariant(std::shared_ptr<Dummy>()), VarType::Empty},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.type(), c.type) << c.name;
}

// These short names are the prefixes the recording server's log writes, such as "int:3" and
// "str:".
TEST(OleVariantKinds, NamesOfTheKinds) {
    EXPECT_STREQ(varTypeName(VarType::Empty), "empty");
    EXPECT_STREQ(varTypeName(VarType::Null), "null");
    EXPECT_STREQ(varTypeName(VarType::Boolean), "bool");
    EXPECT_STREQ(varTypeName(VarType::Integer), "int");
    EXPECT_STREQ(varTypeName(VarType::Double), "double");
    EXPECT_STREQ(varTypeName(VarType::String), "str");
    EXPECT_STREQ(varTypeName(VarType::Object), "obj");
    EXPECT_STREQ(varTypeName(VarType::Missing), "missing");
}

// Kinds must agree before values are compared: int 1 and double 1.0 differ, and so do "1" and int
// 1. Empty, Null and Missing are three distinct values. Objects compare by identity, so two
// separately made Dummy objects differ.
TEST(OleVariantKinds, EqualityComparesKindAndValue) {
    EXPECT_EQ(OleVariant(std::int32_t{1}), OleVariant(std::int32_t{1}));
    EXPECT_NE(OleVariant(std::int32_t{1}), OleVariant(1.0));
    EXPECT_NE(OleVariant(), OleVariant::null());
    EXPECT_NE(OleVariant::null(), OleVariant::missing());
    EXPECT_NE(OleVariant("1"), OleVariant(std::int32_t{1}));
    const auto a = std::make_shared<Dummy>();
    EXPECT_EQ(OleVariant(a), OleVariant(a));
    EXPECT_NE(OleVariant(a), OleVariant(std::make_shared<Dummy>()));
}

// No code-page conversion happens on the way in or out, so bytes outside ASCII come back
// unchanged.
TEST(OleVariantKinds, StringsAreBytesKeptUnchanged) {
    const std::string cp1252 = "M\xFC"
                               "ller \x80 5"; // u-umlaut and the euro sign
    EXPECT_EQ(OleVariant(cp1252).toString(), cp1252);
}

// Doubles and numeric text round half to even, so 2.5 gives 2 and 3.5 gives 4, and -1.6 rounds to
// -2 rather than being cut to -1. Text loses surrounding blanks and may carry a sign or a
// fraction, so "1.5" gives 2. True converts to -1, with all 32 bits set.
TEST(OleVariantCoercion, ToInt32) {
    const struct {
        const char* name;
        OleVariant value;
        std::int32_t expected;
    } cases[] = {
        {"empty", OleVariant(), 0},
        {"true is all bits set", OleVariant(true), -1},
        {"false", OleVariant(false), 0},
        {"int", OleVariant(std::int32_t{42}), 42},
        {"double half to even down", OleVariant(2.5), 2},
        {"double half to even up", OleVariant(3.5), 4},
        {"negative double", OleVariant(-1.6), -2},
        {"decimal text with blanks", OleVariant(" 17 "), 17},
        {"text with sign", OleVariant("-3"), -3},
        {"text with fraction", OleVariant("1.5"), 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.toInt32(), c.expected) << c.name;
}

// True converts to -1.0, matching the integer case. The words "TRUE" and "false" are read in
// either case, and nonzero numeric text is true. toString writes doubles in short form, so 0.1 +
// 0.2, which is not exactly 0.3 in binary, prints "0.3". Empty prints as an empty string.
TEST(OleVariantCoercion, ToDoubleBoolAndString) {
    EXPECT_DOUBLE_EQ(OleVariant(std::int32_t{3}).toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(OleVariant("12.25").toDouble(), 12.25);
    EXPECT_DOUBLE_EQ(OleVariant(true).toDouble(), -1.0);
    EXPECT_TRUE(OleVariant("TRUE").toBool());
    EXPECT_FALSE(OleVariant("false").toBool());
    EXPECT_TRUE(OleVariant("2").toBool());
    EXPECT_FALSE(OleVariant(0.0).toBool());
    EXPECT_EQ(OleVariant(true).toString(), "True");
    EXPECT_EQ(OleVariant(std::int32_t{-12}).toString(), "-12");
    EXPECT_EQ(OleVariant(0.1 + 0.2).toString(), "0.3");
    EXPECT_EQ(OleVariant(1234.5).toString(), "1234.5");
    EXPECT_EQ(OleVariant().toString(), "");
}

// Null, Missing, objects, non-numeric text and empty text all throw typeMismatch. Values beyond
// the int32 range throw overflow, text included: "2147483648" is one past the largest int32. Each
// error's what() is the system message for its code.
TEST(OleVariantCoercion, RefusalsCarryTheirCode) {
    const struct {
        const char* name;
        OleVariant value;
        std::uint32_t code;
        const char* message;
    } cases[] = {
        {"null", OleVariant::null(), OleCode::typeMismatch, "Type mismatch"},
        {"missing", OleVariant::missing(), OleCode::typeMismatch, "Type mismatch"},
        {"object", OleVariant(std::make_shared<Dummy>()), OleCode::typeMismatch, "Type mismatch"},
        {"not a number", OleVariant("12a"), OleCode::typeMismatch, "Type mismatch"},
        {"empty text", OleVariant(""), OleCode::typeMismatch, "Type mismatch"},
        {"too large", OleVariant(3e9), OleCode::overflow, "Out of present range"},
        {"too large as text", OleVariant("2147483648"), OleCode::overflow, "Out of present range"},
    };
    for (const auto& c : cases) {
        try {
            (void)c.value.toInt32();
            // Reached only if toInt32 returned instead of throwing.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EOleError& error) {
            EXPECT_EQ(error.code(), c.code) << c.name;
            EXPECT_STREQ(error.what(), c.message) << c.name;
        }
    }
    EXPECT_THROW((void)OleVariant::null().toString(), EOleError);
    EXPECT_THROW((void)OleVariant::null().toDouble(), EOleError);
    // "yes" is not one of the words toBool accepts.
    EXPECT_THROW((void)OleVariant("yes").toBool(), EOleError);
}

// Every non-object kind, Empty and Missing included, throws on get, put and call. The error
// carries code 0 and one fixed text.
TEST(OleVariantObject, NonObjectRefusesMemberCalls) {
    const OleVariant values[] = {OleVariant(), OleVariant::null(), OleVariant(std::int32_t{1}),
                                 OleVariant("app"), OleVariant::missing()};
    for (const OleVariant& value : values) {
        try {
            value.get("Visible");
            ADD_FAILURE() << varTypeName(value.type());
        } catch (const EOleError& error) {
            EXPECT_STREQ(error.what(), "Variant does not reference an automation object");
            EXPECT_EQ(error.code(), 0u);
        }
        EXPECT_THROW(value.put("Visible", true), EOleError);
        EXPECT_THROW(value.call("Quit"), EOleError);
    }
}

// A method that writes into its arguments: Swap(a, b) exchanges the values,
// as a server's by-reference output parameters do.
class Swapper : public AutomationObject {
protected:
    // Any name other than Swap throws an unknownName fault.
    OleVariant invoke(std::string_view name, InvokeKind, std::span<const OleArg> args,
                      std::span<const NamedArg>) override {
        if (name != "Swap")
            throw AutomationFault::unknownName();
        // first is copied out before args[0] is overwritten; without that, both arguments would
        // end up holding the second value.
        const OleVariant first = args[0].value();
        // setValue on a const OleArg writes through to the caller's variable only for a
        // by-reference argument. A by-value write does not reach the caller, as the next test
        // shows.
        args[0].setValue(args[1].value());
        args[1].setValue(first);
        return {};
    }
};

// Only variables passed through byRef see the server's writes.
TEST(OleArgByReference, ServerWritesBackThroughReferencesOnly) {
    const OleVariant server(std::make_shared<Swapper>());
    OleVariant a = std::int32_t{1};
    OleVariant b = "two";
    server.call("Swap", {byRef(a), byRef(b)});
    EXPECT_EQ(a, OleVariant("two"));
    EXPECT_EQ(b, OleVariant(std::int32_t{1}));

    OleVariant c = std::int32_t{3};
    OleVariant d = std::int32_t{4};
    server.call("Swap", {c, byRef(d)}); // c by value: the server's write is lost
    EXPECT_EQ(c, OleVariant(std::int32_t{3}));
    // d receives c's value 3 even though c was passed by value, because the server reads it before
    // swapping.
    EXPECT_EQ(d, OleVariant(std::int32_t{3}));
}

// byRef holds a reference, not a snapshot: assigning to target after the argument is built changes
// what value() returns. A variant converted straight to OleArg is by value.
TEST(OleArgByReference, ReadsTheCurrentValueOfTheVariable) {
    OleVariant target = std::int32_t{1};
    const OleArg arg = byRef(target);
    target = "changed";
    EXPECT_TRUE(arg.isByRef());
    EXPECT_EQ(arg.value(), OleVariant("changed"));
    const OleArg copy = OleVariant(std::int32_t{5});
    EXPECT_FALSE(copy.isByRef());
}

} // namespace
