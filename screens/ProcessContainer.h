// A container that also receives game messages and a per-frame update, and
// passes both on to the screens and panels among its children. The router
// hands it every game message the screens should see; the application calls
// Process on the layout's root once a frame in the front end and on the
// control panel in battle.
#pragma once

#include "ui/VContainer.h"

class MessageArg;

class ProcessContainer : public VContainer
{
public:
    // The kind GetKind answers: containers that take game messages and the
    // per-frame update.
    static constexpr int kKind = 2;

    ProcessContainer();
    ~ProcessContainer() override;

    const String& GetClassName() const override;
    int GetKind() const override;
    // A screen's own picture may show anything: drawn every frame unless
    // the class says what it is drawn from (the battle's panels do).
    bool AddPaintState(PaintKey& key) const override;

    // Both visit the children from the last to the first and call the same
    // operation on each child that is a ProcessContainer. A screen that
    // overrides one and still wants its children to see the call invokes
    // this version itself.
    virtual void HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2);
    // dt: the frame's time step in seconds.
    virtual void Process(float dt);

    // The child as a ProcessContainer, or null when it is none.
    static ProcessContainer* AsProcessContainer(VComponent* child);
};

// A battle panel: a ProcessContainer whose own picture is the plain
// component's (a picture or a fill), which the paint cache may keep.
class PlainPictureContainer : public ProcessContainer
{
public:
    bool AddPaintState(PaintKey& key) const override;
};
