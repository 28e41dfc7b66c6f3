#pragma once
// What the dialog service holds every message to, beyond its kinds and captions.

#include "platform/ui/DialogService.h"

#include <functional>

namespace tarvo::ui {

// A question without a choice: the "Potwierdź" kind with OK alone (or no button at all). A message
// that only informs or warns is an information or a warning with its own caption: the on-screen
// service shows such a request as an information, and the scripted service hands it to the hook
// below, which the test programs set to fail the test that showed it (the previous hook returned).
bool QuestionWithoutChoice(const DialogRequest& request);
std::function<void(const DialogRequest&)> setQuestionWithoutChoiceHook(std::function<void(const DialogRequest&)> hook);

}  // namespace tarvo::ui
