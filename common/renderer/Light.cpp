/*
 * Supplies empty object brackets, so a light without per-object state can omit them.
 */
#include "common/renderer/Light.h"

Light::~Light()
{
    mName = nullptr;
}

void Light::BeginObject(const Vector3&, const Quat&, float) {}

void Light::EndObject() {}
