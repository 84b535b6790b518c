#include "rtl/Component.h"

#include <algorithm>

namespace rtl {

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  DestroyComponents();
}

void TComponent::DestroyComponents() {
  // The last made goes first. Each is taken off the list before it is destroyed, so that a
  // destructor that destroys a sibling finds the list consistent.
  while (!FComponents.empty()) {
    TComponent* component = FComponents.back();
    RemoveComponent(component);
    delete component;
  }
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent* AComponent) {
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  const auto found = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (found != FComponents.end()) FComponents.erase(found);
  AComponent->FOwner = nullptr;
}

}  // namespace rtl
