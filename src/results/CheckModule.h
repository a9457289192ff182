#pragma once

#include "Check.h"

#include <memory>

class TdmH;

// The check module on the data module's connection, reading its active season and settings
// row, with the violation dialogs; the check-result report reads its messages. Sets dmCheck
// for as long as the module lives.
std::unique_ptr<TdmCheck> CreateCheckModule(TdmH &dataModule);
