#pragma once
// A data module shared by the windows that hold it: the first hold creates it (with the
// hourglass), the last release frees it. A failure either way shows the shared message followed
// by the module's name in brackets and leaves nothing half made.

#include "platform/ui/DialogService.h"
#include "platform/ui/WaitCursor.h"

#include <QString>
#include <QtDebug>
#include <exception>
#include <functional>
#include <memory>

namespace tarvo::core {

inline const QString kModuleOpenFailed = QStringLiteral("Niepowodzenie przy otwieraniu tabel bazy danych.");
inline const QString kModuleReleaseFailed = QStringLiteral("Niepowodzenie przy zwalnianiu zasobów modułu.");

template <typename Module>
class TSharedModule {
public:
    explicit TSharedModule(QString name) : name_(std::move(name)) {}

    Module* get() const { return module_.get(); }
    int uses() const { return uses_; }

    // `create` makes and opens the module, throwing when it cannot.
    bool Acquire(const std::function<std::unique_ptr<Module>()>& create)
    {
        ui::WaitCursor cursor;
        if (module_) {
            ++uses_;
            return true;
        }
        uses_ = 0;
        try {
            module_ = create();
            if (!module_) throw std::runtime_error("not created");
            uses_ = 1;
            return true;
        } catch (const std::exception& e) {
            qWarning().noquote() << name_ + QLatin1Char(':') << QString::fromUtf8(e.what());
        } catch (...) {
        }
        module_.reset();
        cursor.restore();
        ui::dialogs().error(kModuleOpenFailed + QStringLiteral(" [%1]").arg(name_));
        return false;
    }

    // `destroy` closes the module before it is freed.
    bool Release(const std::function<void(Module&)>& destroy)
    {
        if (!module_) {
            uses_ = 0;
            return true;
        }
        if (--uses_ > 0) return true;
        std::unique_ptr<Module> module = std::move(module_);
        uses_ = 0;
        try {
            destroy(*module);
            return true;
        } catch (const std::exception& e) {
            qWarning().noquote() << name_ + QLatin1Char(':') << QString::fromUtf8(e.what());
        } catch (...) {
        }
        ui::dialogs().error(kModuleReleaseFailed + QStringLiteral(" [%1]").arg(name_));
        return false;
    }

private:
    QString name_;
    std::unique_ptr<Module> module_;
    int uses_ = 0;
};

}  // namespace tarvo::core
