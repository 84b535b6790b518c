// TComponent: an owner that owns and destroys its components. A component made with an owner
// is destroyed with it; destroying a component first destroys everything it owns.
#pragma once

#include <vector>

#include "rtl/Object.h"

namespace rtl {

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const { return FComponents.at(Index); }

 protected:
  // Destroys the owned components and leaves the owner. Derived destructors call it first, so that
  // owned components go before the derived part of their owner.
  void DestroyComponents();

 private:
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
};

}  // namespace rtl
