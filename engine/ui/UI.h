#pragma once
// The retained-mode UI toolkit of the engine (namespace engine::ui), on SDL2 and SDL2_ttf.
//
// Screens are GameObjects with RectTransforms under a Canvas, with components from the headers
// below. Coordinates are y-up throughout; a root canvas maps its units to screen pixels with the
// origin at the bottom-left (Canvas.h), so world positions of UI objects are screen pixels and
// SDL's y-down appears only in drawing (Draw.h) and in reading engine::Input (EventSystem.h).
//
//   Canvas.h       Canvas, CanvasScaler, CanvasGroup, RectMask, RectSizeObserver, UISystem
//                  (frame passes: layout, drawing, hit-testing)
//   RectUtil.h     world corners, screen <-> local points, offsets, stretching
//   Graphic.h      Graphic, Image (simple, sliced, filled), RawImage
//   Text.h         Text (rich text, outline, alignment, wrapping, best fit, plain text for input)
//   TextLayout.h   the text shaper (fonts per glyph, rich-text tags, line breaks)
//   Font.h         font families (NanumGothic by default, DejaVu Sans fallback)
//   Texture.h      PixelBuffer (cairo's ARGB32), Texture, Sprite
//   EventSystem.h  pointer routing and the handler interfaces; selection
//   Selectable.h   Selectable, Button, Toggle, ToggleGroup
//   InputField.h   text entry
//   ScrollRect.h   scroll views
//   Layout.h       GridLayout, ContentSizeFitter
//   Animator.h     animation controllers with parameters, clips, events
//   Tween.h        tweens as routines, easing
//   Particles.h    ParticleSystem
//   Gui.h          immediate-mode GUI (IGuiHandler)
//   Screen.h       orientation, safe area, full screen, screen saver
//   Screenshot.h   reading pixels, PNG files, an offscreen target
//   Event.h        control events with scene and code listeners
//   Build.h        helpers for scene builders
//
// A scene needs a root object with a Canvas (and usually a CanvasScaler) and, for input, one
// object with an EventSystem. Everything runs on the main thread inside the engine's frame.
#include "engine/ui/Animator.h"
#include "engine/ui/Build.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Color.h"
#include "engine/ui/Draw.h"
#include "engine/ui/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Gui.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Particles.h"
#include "engine/ui/Rect.h"
#include "engine/ui/RectUtil.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Screenshot.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/Texture.h"
#include "engine/ui/Tween.h"
