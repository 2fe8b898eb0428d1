#pragma once

// Our implementation of the part of LVGL 9's public API that the firmware
// uses (docs/api_subset.md), with LVGL's names, types and semantics.

#include "src/lv_anim.h"
#include "src/lv_display.h"
#include "src/lv_draw.h"
#include "src/lv_font.h"
#include "src/lv_font_fmt_txt.h"
#include "src/lv_fs.h"
#include "src/lv_group.h"
#include "src/lv_misc.h"
#include "src/lv_obj.h"
#include "src/lv_obj_pos.h"
#include "src/lv_obj_style.h"
#include "src/lv_os.h"
#include "src/lv_style.h"
#include "src/lv_theme.h"
#include "src/lv_timer.h"
#include "src/lv_types.h"
#include "src/widgets/lv_bar.h"
#include "src/widgets/lv_canvas.h"
#include "src/widgets/lv_image.h"
#include "src/widgets/lv_label.h"
