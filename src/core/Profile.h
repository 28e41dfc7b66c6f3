#pragma once
// The profile component: one entry of one INI file at a time, addressed by file name, section and
// entry. Every INI access of the program goes through it; the main window owns one shared object
// for the program INI file (reached through programIni() until the main window exists).

#include <QString>
#include <QVariant>

namespace tarvo::core {

class TProfile {
public:
    TProfile();  // FileName "WIN.INI", the other texts empty

    const QString& DefaultText() const { return FDefaultText; }
    const QString& Entry() const { return FEntry; }
    const QString& FileName() const { return FFileName; }
    const QString& Section() const { return FSection; }

    // Each is cut to 255 characters; setting the current value changes nothing.
    void SetDefaultText(const QString& value);
    void SetEntry(const QString& value);
    void SetFileName(const QString& value);
    void SetSection(const QString& value);

    // The entry's value, DefaultText when the entry is missing; "" without touching the file when
    // section, entry or file name is empty. The cache takes the result.
    QString GetText();
    // Writes the entry (creating file, section and entry); the cache takes the text only when the
    // write succeeded. Returns whether it did; nothing is written with an empty address.
    bool SetText(const QString& value);

    // True for "TRUE"/"YES" in any case and for exactly "1".
    bool GetState();
    bool SetState(bool value);  // "True" / "False"

    // The text as an integer; a text that is not one gives 1 when it reads as State True, else 0.
    int GetValue();
    bool SetValue(int value);

    // The last text read or written.
    const QString& Cache() const { return FCache; }

    static bool TextToState(const QString& text);
    static int TextToValue(const QString& text);

private:
    bool addressed() const;
    void setField(QString& field, const QString& value);

    QString FDefaultText;
    QString FEntry;
    QString FFileName;
    QString FSection;
    QString FCache;
};

// The shared profile object of the program INI file (`MainForm.Ini`). Until the main window
// installs its own, a process-wide object serves.
TProfile& programIni();
// Installs a profile object (not owned); returns the previous one. nullptr restores the built-in.
TProfile* setProgramIni(TProfile* profile);

// Selects section and entry on the profile object, writes the value first when it is not empty,
// and returns the entry's current text. Print windows keep their layout choices this way.
QVariant IniValue(TProfile& ini, const QString& entry, const QString& value, const QString& section);
QVariant IniValue(const QString& entry, const QString& value, const QString& section);

}  // namespace tarvo::core
