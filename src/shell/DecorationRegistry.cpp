/*
 * Collects the descriptors defined by the separate decoration modules into the one list that the
 * shell reads to make decorations, build the popover's pages and find which doors a settings
 * change brings back.
 */
#include "shell/DecorationRegistry.h"

#include "desk/DeskDescriptors.h"
#include "dock/DockDescriptors.h"
#include "focus/FocusDescriptors.h"
#include "gifts/GiftsDescriptor.h"
#include "menubar/MenubarDescriptors.h"
#include "morning/MorningDescriptor.h"
#include "sky/SkyDescriptors.h"
#include "snow/SnowDescriptors.h"
#include "tree/TreeDescriptors.h"
#include "windows/WindowsDescriptors.h"

namespace bk {

const std::vector<const DecorationDescriptor*>& decorationDescriptors() {
  // Built on the first call and shared by later ones, so callers may keep the reference.
  // `makingOrder` starts from this order and moves an entry only behind what it needs.
  static const std::vector<const DecorationDescriptor*> all{
      &treeDescriptor(),        &stockingsDescriptor(),   &countdownDescriptor(),    &blanketDescriptor(),
      &mistletoeDescriptor(),   &gingerHouseDescriptor(), &photoGarlandDescriptor(), &fireplaceDescriptor(),
      &wrapDescriptor(),        &snowDescriptor(),        &snowmanDescriptor(),      &cursorDescriptor(),
      &dockGarlandDescriptor(), &villageDescriptor(),     &sleighsDescriptor(),      &lightsDescriptor(),
      &santaDescriptor(),       &giftsDescriptor(),       &wreathDescriptor(),       &garlandDescriptor(),
      &frostDescriptor(),       &auroraDescriptor(),      &morningDescriptor(),      &treeLightsDescriptor(),
      &treeTopDescriptor(),
  };
  return all;
}

}  // namespace bk
