#pragma once
// Fixtures of the upgrade tests: a database of their own with the base schema (the state before
// the program's first start), and an upgrade UI that records what it was told.

#include "support/ScratchDatabase.h"
#include "support/TestDatabase.h"

#include "core/upgrade/SchemaUpgrade.h"
#include "platform/db/ScriptRunner.h"

#include <QFile>
#include <gtest/gtest.h>

namespace tarvo::test {

class RecordingUpgradeUi : public core::UpgradeUi {
public:
    void warning(const QString& text) override { warnings << text; }
    void error(const QString& text) override { errors << text; }
    void showWait(const QString& text) override { waits << text; }
    void setWaitProgressMax(int maximum) override { waitMax = maximum; }
    void stepWaitProgress() override { ++waitSteps; }
    void hideWait() override { ++waitHides; }
    void log(const QString& text) override { logs << text; }
    void writeSettingsDefaults() override { ++settingsWrites; }
    QStringList warnings, errors, logs, waits;
    int waitMax = -1, waitSteps = 0, waitHides = 0, settingsWrites = 0;
};

// The base schema of the source tree in a fresh database.
class BaseSchemaDatabase : public ScratchDatabase {
public:
    BaseSchemaDatabase()
    {
        QFile f(sourceDir() + QStringLiteral("/schema/base.sql"));
        if (!f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << f.fileName().toStdString();
            return;
        }
        const db::ScriptResult r = db::ScriptRunner::run(conn(), QString::fromUtf8(f.readAll()));
        if (!r.ok) ADD_FAILURE() << "base schema: " << r.error->text().toStdString();
        conn().commit();
    }
    // The program's upgrade up to `until` (the whole chain when empty); the result must be Done.
    core::UpgradeResult upgrade(const QString& until = {})
    {
        core::UpgradeOptions o;
        o.until = until;
        core::UpgradeResult r = core::UpgradeSchema(conn(), ui, o);
        EXPECT_TRUE(r.ok()) << r.failedStep.toStdString() << ": " << r.errorText.toStdString();
        return r;
    }
    // Runs a statement and commits it.
    void exec(const QString& sql, const QVariantMap& params = {})
    {
        conn().execute(sql, params);
        conn().commit();
    }
    QVariant scalar(const QString& sql, const QVariantMap& params = {}) { return conn().scalar(sql, params); }
    // A single value (an INSERT ... RETURNING, say), committed.
    QVariant insert(const QString& sql, const QVariantMap& params = {})
    {
        const QVariant v = scalar(sql, params);
        conn().commit();
        return v;
    }
    int count(const QString& sql, const QVariantMap& params = {}) { return scalar(sql, params).toInt(); }
    // Each row as its trimmed values joined by '|', NULL as "<null>"; sorted when asked.
    QStringList rows(const QString& sql, const QVariantMap& params = {}, bool sorted = false)
    {
        db::Statement s(conn(), sql);
        s.bindAll(params);
        s.execute();
        QStringList out;
        while (s.next()) {
            QStringList row;
            for (int i = 0; i < s.columnCount(); ++i)
                row << (s.value(i).isNull() ? QStringLiteral("<null>") : s.value(i).toString().trimmed());
            out << row.join(QLatin1Char('|'));
        }
        s.close();
        conn().commit();
        if (sorted) out.sort();
        return out;
    }
    RecordingUpgradeUi ui;
};

}  // namespace tarvo::test
