/*
 * Creates the check module on the data module's connection, hands it the program-wide environment
 * and violation dialogs, and publishes it through the global dmCheck. It also registers a source
 * from which the check-result report reads the current module's messages.
 */
#include "CheckModule.h"

#include "CheckDialogs.h"
#include "DM0.h"
#include "FRPrint.h"

namespace {

// dmCheck goes when its module goes.
class TdmCheckInstance : public TdmCheck
{
public:
    using TdmCheck::TdmCheck;
    ~TdmCheckInstance() override
    {
        // The pointer is cleared only while it still points at this module, so a newer module
        // stored in dmCheck is kept.
        if (dmCheck == this)
            dmCheck = nullptr;
    }
};

} // namespace

std::unique_ptr<TdmCheck> CreateCheckModule(TdmH &dataModule)
{
    // The environment and the dialogs are function statics: they outlive every module that points
    // at them.
    static DataModuleCheckEnvironment environment;
    static TCheckViolationDialogs dialogs;
    auto module = std::make_unique<TdmCheckInstance>(dataModule.coTNLX, environment);
    module->SetDialogs(&dialogs);
    dmCheck = module.get();
    // The lambda reads dmCheck when the report asks, not when it is registered, so it returns no
    // messages while no module exists.
    SetReportCheckMessageSource([] {
        std::vector<TReportCheckMessage> messages;
        if (dmCheck)
            for (const TMsgItem &item : dmCheck->MsgItems)
                messages.push_back({int(item.MsgTyp), item.Text});
        return messages;
    });
    return module;
}
