#pragma once
// Qt's own warnings (and worse) caught while an object of this class lives, for a test that fails
// on what Qt says about the program's use of it ("commitData called with an editor that does not
// belong to this view"). Debug and info lines and the offscreen platform's notes pass through.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tarvo::test {

class QtWarnings {
public:
    QtWarnings()
    {
        current() = this;
        previous_ = qInstallMessageHandler(&QtWarnings::handle);
    }
    ~QtWarnings()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    const QStringList& texts() const { return texts_; }
    QString joined() const { return texts_.join(QLatin1Char('\n')); }

private:
    static QtWarnings*& current()
    {
        static QtWarnings* c = nullptr;
        return c;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        QtWarnings* self = current();
        const bool platformNote = text.startsWith(QLatin1String("This plugin does not support"));
        if (self && type != QtDebugMsg && type != QtInfoMsg && !platformNote) self->texts_ << text;
        if (self && self->previous_) self->previous_(type, context, text);
    }
    QtMessageHandler previous_ = nullptr;
    QStringList texts_;
};

}  // namespace tarvo::test
