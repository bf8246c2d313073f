/*
 * A plain Component base whose initializeObjects hook does nothing here.
 */
#include "mixview/MixGraphicsComponent.h"

MixGraphicsComponent::MixGraphicsComponent() = default;
MixGraphicsComponent::~MixGraphicsComponent() = default;

void MixGraphicsComponent::initializeObjects() {}
