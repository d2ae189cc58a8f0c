// The arbiter's side of the mission scripts: the events it raises and the
// script machine's part of the journal.
#include <istream>
#include <ostream>

#include "game/Arbiter.h"
#include "world/StateFields.h"

void Arbiter::QueueEvent0()
{
    if (RunsMissionScripts())
        mScriptVM.QueueEvent0();
}

void Arbiter::QueueEvent11()
{
    if (RunsMissionScripts())
        mScriptVM.QueueEvent11();
}

void Arbiter::WriteJournal(std::ostream& out) const
{
    mScriptVM.WriteState(out);
    WriteStateFlag(out, mFireEnabled);
}

bool Arbiter::ReadJournal(std::istream& in)
{
    return mScriptVM.ReadState(in) && ReadStateFlag(in, mFireEnabled);
}
