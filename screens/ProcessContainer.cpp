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

bool ProcessContainer::AddPaintState(PaintKey&) const
{
    return false;
}

bool PlainPictureContainer::AddPaintState(PaintKey& key) const
{
    return VComponent::AddPaintState(key);
}

ProcessContainer* ProcessContainer::AsProcessContainer(VComponent* child)
{
    // The kind is virtual, so only our own subclasses answer 2; the cast
    // makes sure of it for anything else a layout might hold.
    if (child == nullptr || child->GetKind() != kKind)
        return nullptr;
    return dynamic_cast<ProcessContainer*>(child);
}

void ProcessContainer::HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2)
{
    // A screen may delete children while it handles the message: GetChild
    // answers null for an index past the end.
    for (int i = ChildCount() - 1; i >= 0; --i) {
        if (ProcessContainer* child = AsProcessContainer(GetChild(i)))
            child->HandleGameMessage(kind, target, number, a1, a2);
    }
}

void ProcessContainer::Process(float dt)
{
    for (int i = ChildCount() - 1; i >= 0; --i) {
        if (ProcessContainer* child = AsProcessContainer(GetChild(i)))
            child->Process(dt);
    }
}
