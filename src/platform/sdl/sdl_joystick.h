#pragma once
// The first attached joystick, read as the engine's standard joystick record.

#include <memory>

#include <SDL.h>

#include "platform/platform.h"
#include "platform/sdl/sdl_resources.h"

namespace velmora::platform {

class SdlJoystick final : public SdlResource {
 public:
  explicit SdlJoystick(std::weak_ptr<SdlResourceRegistry> registry);
  ~SdlJoystick() override;
  SdlJoystick(const SdlJoystick&) = delete;
  SdlJoystick& operator=(const SdlJoystick&) = delete;

  // True when there is no joystick or it was lost (it is opened again on a later read).
  bool read(JoystickState& out);
  void releaseSdl() override;

  // SDL's axis (-32768..32767) on the record's range -1000..1000.
  static int32_t axisValue(Sint16 raw);
  // SDL's hat bits as hundredths of a degree clockwise from up, 0xFFFF when centred.
  static uint32_t hatValue(Uint8 hat);

 private:
  bool open();
  void close();

  bool started_ = false;
  bool tried_ = false;
  bool released_ = false;
  SdlRegistration registration_;
  SDL_Joystick* joystick_ = nullptr;
};

}  // namespace velmora::platform
