#pragma once
// SQL trace to a file: statement text and duration, never parameter values. At most 100 entries
// are kept in memory; they are appended to the file as they come. The file is readable by its
// owner only.

#include <QString>
#include <QStringList>

namespace tarvo::db {

class SqlTrace {
public:
    explicit SqlTrace(QString fileName);
    ~SqlTrace();
    const QString& fileName() const;
    void setActive(bool on);
    bool isActive() const;
    void log(const QString& sql, qint64 microseconds);
    QStringList recent() const;  // the last 100 entries

private:
    QString fileName_;
    bool active_ = false;
    QStringList recent_;
};

}  // namespace tarvo::db
