/*
 * Resolves each call on a DispatchObject against its class's shared MemberTable and binds the
 * arguments to the member's parameters before running its reader or writer. invoke first asks
 * checkAvailable, then looks the name up. A Put goes straight to the writer with its single value.
 * Get and Method build one value per parameter: positional arguments first, Missing for the rest;
 * named arguments then overwrite their parameters, and the required ones are checked last. The
 * bound values live in BoundValues, fixed storage sized for maxParams, so no container is
 * allocated for them.
 */
#include "export/automation/dispatch_object.h"

#include "export/automation/ole_error.h"

#include <new>
#include <stdexcept>

namespace {

// One shared Missing marker, copied into every parameter the call leaves out.
const OleVariant& missingValue() {
    static const OleVariant missing = OleVariant::missing();
    return missing;
}

// The values of a call's parameters: made only as many as the member has,
// each copied from its argument (no array of empty values set up and then
// assigned, a call a cell of an export).
class BoundValues {
public:
    BoundValues() = default;
    BoundValues(const BoundValues&) = delete;
    BoundValues& operator=(const BoundValues&) = delete;
    // Destroys exactly the m_count values constructed so far, so a fault thrown midway through
    // binding destroys only live values.
    ~BoundValues() {
        for (std::size_t i = 0; i < m_count; ++i)
            (*this)[i].~OleVariant();
    }

    // REQUIRES: fewer than DispatchObject::maxParams values so far.
    void add(const OleVariant& value) {
        // Has no bound check of its own; it relies on MemberTable::add refusing more than
        // maxParams parameters.
        new (m_storage + m_count * sizeof(OleVariant)) OleVariant(value);
        ++m_count;
    }
    OleVariant& operator[](std::size_t i) {
        // The value was made by placement new in raw bytes, so std::launder is needed to reach it
        // through the cast pointer.
        return *std::launder(reinterpret_cast<OleVariant*>(m_storage + i * sizeof(OleVariant)));
    }
    std::span<const OleVariant> all() {
        // With no parameters, slot 0 holds no constructed value, so an empty span is returned
        // instead of taking its address.
        return m_count == 0 ? std::span<const OleVariant>()
                            : std::span<const OleVariant>(&(*this)[0], m_count);
    }

private:
    // Raw aligned bytes for up to maxParams variants; none is constructed until add.
    alignas(OleVariant) unsigned char m_storage[DispatchObject::maxParams * sizeof(OleVariant)];
    std::size_t m_count = 0;
};

} // namespace

// First match in insertion order wins, so a later member with the same name ignoring case is never
// reached.
const DispatchObject::Member* DispatchObject::MemberTable::find(std::string_view name) const {
    for (const Member& member : m_members) {
        if (sameOleName(member.name, name))
            return &member;
    }
    return nullptr;
}

void DispatchObject::MemberTable::add(Member member) {
    // Checked when the table is built, so invoke can rely on the bound values fitting BoundValues
    // and on every required index lying inside them.
    if (member.params.size() > maxParams || member.required > member.params.size())
        throw std::invalid_argument("DispatchObject: bad parameter list of " + member.name);
    m_members.push_back(std::move(member));
}

OleVariant DispatchObject::invoke(std::string_view name, InvokeKind kind,
                                  std::span<const OleArg> args, std::span<const NamedArg> named) {
    // Runs before the lookup, so a refused object refuses even names it does not know with its own
    // fault.
    checkAvailable();
    const Member* member = m_table->find(name);
    if (!member)
        throw AutomationFault::unknownName();
    if (kind == InvokeKind::Put) {
        // A known member without a writer gives Member not found on assignment, not the
        // unknown-name fault.
        if (!member->writer)
            throw AutomationFault(OleCode::memberNotFound);
        if (!named.empty())
            throw AutomationFault(OleCode::noNamedArgs);
        if (args.size() != 1)
            throw AutomationFault(OleCode::badParamCount);
        member->writer(*this, args[0].value());
        return {};
    }

    // Binds the arguments to the parameters.
    const std::size_t count = member->params.size();
    // Named arguments cannot add parameters either, so surplus positional arguments are refused
    // before anything is bound.
    if (args.size() > count)
        throw AutomationFault(OleCode::badParamCount);
    BoundValues values;
    // Example: parameters Row, Column with one positional argument 3 bind to (3, Missing).
    for (std::size_t i = 0; i < count; ++i)
        values.add(i < args.size() ? args[i].value() : missingValue());
    for (const NamedArg& arg : named) {
        std::size_t index = count;
        // Scans every parameter, so if two parameter names are equal ignoring case, the later one
        // is taken.
        for (std::size_t i = 0; i < count; ++i) {
            if (sameOleName(member->params[i], arg.name))
                index = i;
        }
        // A name that matches no parameter, or one already given by position.
        if (index == count || index < args.size())
            throw AutomationFault(OleCode::paramNotFound);
        // Example: params Row, Column, args (3), named column:=5 give index 1 and bind (3, 5);
        // named row:= finds index 0 < 1 and is refused. A second named argument for one parameter
        // overwrites the first.
        values[index] = arg.value.value();
    }
    // Only the first `required` parameters are checked, and a named argument carrying the missing
    // marker still counts as absent.
    for (std::size_t i = 0; i < member->required; ++i) {
        if (values[i].isMissing())
            throw AutomationFault(OleCode::paramNotOptional);
    }
    // The reader sees exactly params.size() values, in parameter order.
    return member->reader(*this, values.all());
}
