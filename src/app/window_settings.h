#pragma once

#include <QObject>
#include <QRect>
#include <QString>

class QAction;
class QSettings;
class TFORM_TRELMIMPORT;

// The window's remembered settings, kept between runs in the user's
// configuration folder: $XDG_CONFIG_HOME/trelm-viewer/trelm-viewer.conf
// (~/.config/... when XDG_CONFIG_HOME is not set), an INI file.
//
//   [window]  geometry        size and position (QWidget::saveGeometry)
//   [columns] <n>\field       the grid's columns in grid order, by field name
//             <n>\visible     shown or hidden
//             <n>\width       the width the user gave it; 0: fitted to the
//                             texts, as for a new window
//   [folders] open, export    the folder of the last file opened, exported
//   [export]  type            the save dialog's last file type (1..7)
//   [import]  codePage        File > Code page, by its name ("DOS 850")
//
// restore() applies what is stored and leaves the defaults for anything
// missing or unreadable (a field the grid does not have, a type outside
// 1..7, an unknown code page); at least one column stays visible. save()
// writes the window's state now. "Options > Reset Layout" (added below the
// Options menu's items) puts the window's size and position and the columns
// (order, visibility, fitted widths) back to those of a new window; the
// folders, the export type and the code page stay.
//
// Only the window uses the settings: the batch mode reads none. The window
// must outlive this object, which is its QObject child. UI thread only.
class WindowSettings : public QObject {
    Q_OBJECT
public:
    // `file` empty: the configuration folder's file above; else that file
    // (tests).
    explicit WindowSettings(TFORM_TRELMIMPORT& window, const QString& file = {});
    ~WindowSettings() override;

    void restore();
    void save() const;
    void resetLayout();

    QAction* resetLayoutAction() const { return m_resetLayout; }
    // The settings file.
    QString fileName() const;

private:
    void restoreColumns(QSettings& settings);
    void saveColumns(QSettings& settings) const;

    TFORM_TRELMIMPORT& m_window;
    QString m_file;
    QAction* m_resetLayout = nullptr;
    // The window's geometry before anything was restored: a new window's.
    QRect m_defaultGeometry;
};
