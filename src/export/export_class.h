#pragma once

#include "export/db_grid_export.h"

#include <array>
#include <cstddef>
#include <functional>
#include <memory>

class TComponent;

// A class reference of an exporter: creates a new exporter of one class with
// `owner` as its owner (the owner relays removal notices; the caller keeps the
// object). The main window picks one by the file type the user chose. It may
// carry what the class needs besides the owner (the Word and Excel exports
// their automation registry); empty for no class.
using TDBGridExportClass = std::function<std::unique_ptr<TCustomDBGridExport>(TComponent* owner)>;

// The class reference of exporter class T.
template <class T> TDBGridExportClass exportClassOf() {
    return [](TComponent* owner) -> std::unique_ptr<TCustomDBGridExport> {
        return std::make_unique<T>(owner);
    };
}

// The five export formats, in the order of the save dialog's file types.
enum class TExportFormat { efWord, efExcel, efHTML, efCSV, efXML };
inline constexpr std::size_t ExportFormatCount = 5;

// The class reference of each format. The exporters live in different
// libraries (the Word and Excel ones beside the automation layer), so whoever
// assembles the program registers them: registerClass(efCSV,
// exportClassOf<TDBGridCSVExport>()), and so on.
class TExportClassRegistry {
public:
    void registerClass(TExportFormat format, TDBGridExportClass exportClass) {
        m_classes[static_cast<std::size_t>(format)] = exportClass;
    }
    // Empty when no class is registered for the format.
    TDBGridExportClass classOf(TExportFormat format) const {
        return m_classes[static_cast<std::size_t>(format)];
    }
    // A new exporter of the format's class, or nullptr when none is registered.
    std::unique_ptr<TCustomDBGridExport> create(TExportFormat format, TComponent* owner) const {
        const TDBGridExportClass exportClass = classOf(format);
        return exportClass ? exportClass(owner) : nullptr;
    }

private:
    std::array<TDBGridExportClass, ExportFormatCount> m_classes{};
};
