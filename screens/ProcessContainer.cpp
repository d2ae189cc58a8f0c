#include "screens/ProcessContainer.h"

#include "screens/ComponentNames.h"

ProcessContainer::ProcessContainer() = default;

ProcessContainer::~ProcessContainer() = default;

const String& ProcessContainer::GetClassName() const
{
    return kTypeProcessContainer;
}

int ProcessContainer::GetKind() const
{
    return kKind;
}

void ProcessContainer::HandleGameMessage(int, MessageArg*, int, MessageArg*, MessageArg*) {}
