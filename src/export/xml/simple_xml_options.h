#pragma once

#include <cstdint>
#include <initializer_list>

// The switches of an XML document. Bit n of the set is the option with
// ordinal n, in the order listed here.
enum class TSimpleXMLOption : std::uint8_t {
    // Lets a lookup of a missing attribute by name create it. No effect on saving.
    sxoAutoCreate = 0,
    // Each nesting level adds the document's IndentString in front of an element's lines.
    sxoAutoIndent = 1,
    // Texts are written with the full value encoding (bytes 0x80..0xFF as "&#xHH;").
    sxoAutoEncodeValue = 2,
    // Texts are written with the entity encoding; only when sxoAutoEncodeValue is absent.
    sxoAutoEncodeEntity = 3,
    // The prolog, and with it the XML declaration, is not written.
    sxoDoNotSaveProlog = 4,
};

// A set of TSimpleXMLOption values.
class TSimpleXMLOptions {
public:
    constexpr TSimpleXMLOptions() = default;
    constexpr TSimpleXMLOptions(std::initializer_list<TSimpleXMLOption> options) {
        for (TSimpleXMLOption option : options)
            m_bits |= bit(option);
    }

    constexpr bool contains(TSimpleXMLOption option) const { return (m_bits & bit(option)) != 0; }
    constexpr TSimpleXMLOptions& include(TSimpleXMLOption option) {
        m_bits |= bit(option);
        return *this;
    }
    constexpr TSimpleXMLOptions& exclude(TSimpleXMLOption option) {
        m_bits &= static_cast<std::uint8_t>(~bit(option));
        return *this;
    }
    constexpr std::uint8_t bits() const { return m_bits; }
    constexpr bool operator==(const TSimpleXMLOptions&) const = default;

private:
    static constexpr std::uint8_t bit(TSimpleXMLOption option) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(option));
    }

    std::uint8_t m_bits = 0;
};
