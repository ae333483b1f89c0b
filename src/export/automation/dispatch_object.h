#pragma once

#include "export/automation/automation_object.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

// A server object with a fixed table of members, for servers that accept
// exactly the members they list and refuse every other name with the
// layer's "Method '%s' not supported by automation object".
//
// A member has
//   - parameter names, in order (at most maxParams): positional arguments
//     fill them from the first; a named argument fills the parameter of that
//     name (any case);
//   - a count of required parameters: a required parameter that is absent or
//     the missing-argument marker gives "Parameter not optional";
//   - a reader, called for Get and for Method (the platform's combined
//     method-or-property read), with one value per parameter (Missing for
//     an omitted one);
//   - optionally a writer, called for Put with the assigned value.
// Refusals (as AutomationFault, so the layer forms the message):
//   more arguments than parameters       "Invalid number of parameters"
//   a named argument of no parameter     "Parameter not found"
//   Put on a member without a writer     "Member not found"
//   a named argument with Put            "Does not support named arguments"
//
// The table is built once per class (DispatchTable<T>, usually a function-
// local static) and shared by every object of the class, so making an
// object costs no more than its own fields: servers hand out an object per
// call (a cell, its range), and the table must not be rebuilt each time.
class DispatchObject : public AutomationObject {
public:
    static constexpr std::size_t maxParams = 4;

    using Reader =
        std::function<OleVariant(DispatchObject& self, std::span<const OleVariant> params)>;
    using Writer = std::function<void(DispatchObject& self, const OleVariant& value)>;

    struct Member {
        std::string name;
        std::vector<std::string> params;
        std::size_t required = 0;
        Reader reader;
        Writer writer;
    };

    // The members of one class. Use DispatchTable<T> to fill it.
    class MemberTable {
    public:
        const Member* find(std::string_view name) const;
        // REQUIRES: member.params.size() <= maxParams, required <= params.size().
        void add(Member member);

    private:
        std::vector<Member> m_members;
    };

protected:
    // REQUIRES: table outlives the object (a static).
    explicit DispatchObject(const MemberTable& table)
        : m_table(&table) {}

    // Called before every call, before the name is looked up: a server
    // whose application has quit, or an object whose document was closed,
    // throws AutomationFault here to refuse every call. Accepts by default.
    virtual void checkAvailable() const {}

    OleVariant invoke(std::string_view name, InvokeKind kind, std::span<const OleArg> args,
                      std::span<const NamedArg> named) override;

private:
    const MemberTable* m_table;
};

// Builds the member table of class T (a DispatchObject); the handlers get
// the object as T&:
//   static const DispatchTable<Font> table = [] {
//       DispatchTable<Font> t;
//       t.property("Name", [](Font& f) { ... }, [](Font& f, const OleVariant& v) { ... });
//       t.method("Cell", {"Row", "Column"}, 2, [](Table& t, std::span<const OleVariant> p) { ...
//       }); return t;
//   }();
template <class T> class DispatchTable : public DispatchObject::MemberTable {
public:
    // A read-only member without parameters (a property, or a method that
    // takes none): reader(T&) -> OleVariant.
    template <class F> DispatchTable& member(std::string name, F reader) {
        add({std::move(name),
             {},
             0,
             [reader](DispatchObject& self, std::span<const OleVariant>) {
                 return reader(static_cast<T&>(self));
             },
             {}});
        return *this;
    }

    // A member with parameters: reader(T&, std::span<const OleVariant>).
    template <class F>
    DispatchTable& method(std::string name, std::vector<std::string> params, std::size_t required,
                          F reader) {
        add({std::move(name),
             std::move(params),
             required,
             [reader](DispatchObject& self, std::span<const OleVariant> p) {
                 return reader(static_cast<T&>(self), p);
             },
             {}});
        return *this;
    }

    // A property without parameters that can be read and assigned:
    // reader(T&) -> OleVariant, writer(T&, const OleVariant&).
    template <class G, class S> DispatchTable& property(std::string name, G reader, S writer) {
        add({std::move(name),
             {},
             0,
             [reader](DispatchObject& self, std::span<const OleVariant>) {
                 return reader(static_cast<T&>(self));
             },
             [writer](DispatchObject& self, const OleVariant& value) {
                 writer(static_cast<T&>(self), value);
             }});
        return *this;
    }
};
