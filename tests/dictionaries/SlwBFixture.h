#pragma once
// The dictionaries module fixture lives with the shared fixtures.
#include "support/SlwBFixture.h"
