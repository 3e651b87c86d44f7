#pragma once

#include "engine/component.h"

namespace shell {

// The label under the invitation button: "Earn N coins" for an invitation.
class InviteRewardTextScript : public engine::Component {
 public:
  void Start() override;
};

}  // namespace shell
