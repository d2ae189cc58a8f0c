// A container that also receives the game messages the router lets the
// screens see, and passes them on to the screens and panels among its
// children. The layout's root is one when the screens are loaded.
#pragma once

#include "ui/VContainer.h"

class MessageArg;

class ProcessContainer : public VContainer
{
public:
    // The kind GetKind answers: containers that take game messages.
    static constexpr int kKind = 2;

    ProcessContainer();
    ~ProcessContainer() override;

    const String& GetClassName() const override;
    int GetKind() const override;

    // Called by the router after each local delivery the screens should
    // see. No screen answers game messages yet, so there is no one to pass
    // them to.
    virtual void HandleGameMessage(int kind, MessageArg* target, int number, MessageArg* a1, MessageArg* a2);
};
