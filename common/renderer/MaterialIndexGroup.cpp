/*
 * Holds a named index run that stays invalid until Reset names and sizes it; SetIndex then fills
 * entries.
 */
#include "common/renderer/MaterialIndexGroup.h"

MaterialIndexGroup::MaterialIndexGroup() : mName("unnamed") {}

void MaterialIndexGroup::Reset(const String& name, int32_t count)
{
    mName = name;
    mIndices.Resize(count < 0 ? 0 : count);
    mNumber = 0;
    mValid = true;
}

void MaterialIndexGroup::SetIndex(int32_t i, uint16_t value)
{
    mIndices.At(i) = value;
}
