/*
 * Two hosts count as compatible when both report the same kind.
 */
#include "net/NetworkHostBase.h"

bool NetworkHostBase::IsCompatible(const NetworkHostBase* other) const
{
    return other != nullptr && other->GetKind() == GetKind();
}
