#pragma once
// Qt calls a model's setData from its own frames (a delegate's commit, inside the view's moves), so
// a value the model refuses must not leave setData as an exception. A model whose writes refuse
// with our exceptions (the field's "Wpisana wartość nie jest liczbą.", a rule's message) runs
// them through Refusable: setData then answers false and keeps the refusal, which the grid's
// delegate (ui::TypedValueDelegate) takes and shows once the edit has ended.

#include <exception>
#include <utility>

namespace tarvo::data {

class RefusesTypedValues {
public:
    virtual ~RefusesTypedValues() = default;
    // The refusal of the last write, if it refused; taken once.
    std::exception_ptr TakeRefusal() noexcept { return std::exchange(refusal_, nullptr); }

protected:
    // Runs `write`; what it throws is kept (false), else its answer.
    template <typename F>
    bool Refusable(F&& write) noexcept
    {
        refusal_ = nullptr;
        try {
            return std::forward<F>(write)();
        } catch (...) {
            refusal_ = std::current_exception();
            return false;
        }
    }

private:
    std::exception_ptr refusal_;
};

}  // namespace tarvo::data
