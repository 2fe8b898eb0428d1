// The status bar's column on the real GUI service: the icons' places when
// USB comes and goes, which parts an update touches, the battery's marks,
// its picture, and the stops on misuse.

#include <gtest/gtest.h>

#include "orvo_widget_fixture.h"
#include "services/status_bar/status_bar_i.h"
#include "test_runtime.h"

namespace {

using test::OrvoWidgetTest;

// Every call that builds or changes the bar runs inside locked(), so the LVGL objects are touched
// only under the fixture's lock.
class StatusBarTest : public OrvoWidgetTest {
protected:
    // The GUI handle must be stored in bar_ before status_bar_build, which places the widgets on
    // that GUI.
    void build(const StatusBarData& data) {
        bar_.gui = gui;
        locked([&] { status_bar_build(&bar_, &data); });
    }
    void apply(uint32_t events, const StatusBarData& data) {
        locked([&] { status_bar_apply(&bar_, events, &data); });
    }
    // Runs a layout pass first, because LVGL coordinates are stale until layout has run; returns
    // the top edge in display pixels.
    static int32_t y_of(Widget* widget) {
        lv_obj_update_layout(&widget->obj);
        lv_area_t area;
        lv_obj_get_coords(&widget->obj, &area);
        return area.y1;
    }
    // The Image overload unwraps to its base object, so both kinds of widget are judged by the
    // same hidden flag.
    static bool shown(lv_obj_t* obj) { return !lv_obj_has_flag(obj, LV_OBJ_FLAG_HIDDEN); }
    static bool shown(Image* image) { return shown(&image->base.obj); }
    const char* charge_text() { return lv_label_get_text(battery()->charge_level_label->label); }
    BatteryStatusIndicator* battery() { return bar_.battery_status_indicator; }

    // Value-initialised, so each pointer is null until build() fills it.
    StatusBar bar_{};
};

// Every field other than the three set here stays zero, so is_charging and is_full_charged are
// false unless a case sets them.
StatusBarData data_with(uint8_t charge, bool usb, float volume) {
    StatusBarData data{};
    data.power.charge = charge;
    data.usb_connected = usb;
    data.volume = volume;
    return data;
}

// The Y positions read with USB present are kept and compared after USB is removed, which proves
// that hiding the USB icon moves none of the others.
TEST_F(StatusBarTest, IconsKeepTheirPlacesWhenUsbGoesAndTheBatteryStaysAtTheBottom) {
    build(data_with(47, true, 0.5f));
    show_frames();
    expect_golden(GuiDisplayIdBack, "status_bar_usb");

    int32_t ble = 0, wifi = 0, audio = 0, battery_y = 0;
    locked([&] {
        ble = y_of(&bar_.ble_status_indicator->base);
        wifi = y_of(&bar_.wifi_status_indicator->base);
        audio = y_of(&bar_.audio_status_indicator->base);
        battery_y = y_of(&battery()->base);
        EXPECT_LT(ble, wifi);
        EXPECT_LT(wifi, audio);
        EXPECT_LT(audio, y_of(&bar_.usb_status_indicator->base));
        // 18 rows of battery, a row of margin, 8 of text, a row of padding.
        EXPECT_EQ(battery_y + lv_obj_get_height(&battery()->base.obj), 80 - 1);
        EXPECT_STREQ(charge_text(), "47");
    });

    // Only the USB event is named, so the zero charge and zero volume in this data must not reach
    // the battery or audio icons.
    apply(StatusBarUpdateEventUsbConnectionState, data_with(0, false, 0));
    locked([&] {
        EXPECT_FALSE(shown(&bar_.usb_status_indicator->base.obj));
        EXPECT_EQ(y_of(&bar_.ble_status_indicator->base), ble);
        EXPECT_EQ(y_of(&bar_.wifi_status_indicator->base), wifi);
        EXPECT_EQ(y_of(&bar_.audio_status_indicator->base), audio);
        EXPECT_EQ(y_of(&battery()->base), battery_y);
    });
    show_frames();
    expect_golden(GuiDisplayIdBack, "status_bar_no_usb");
}

// All cases run in turn on one bar, so unnamed parts keep the previous row's state. "full shows
// 100" turns charge 93 into 100 through is_full_charged. "charging alone" still reads 100 despite
// its charge of 12, because only the charging event is named. Volume 0 shows the sound-off image,
// while 0.01 already shows sound on.
TEST_F(StatusBarTest, AnUpdateChangesOnlyThePartsItNames) {
    build(data_with(47, true, 0.5f));
    struct Case {
        const char* what;
        uint32_t events;
        StatusBarData data;
        const char* charge;
        bool charging;
        bool usb;
        bool sound_on;
    };
    StatusBarData full = data_with(93, false, 0);
    full.power.is_full_charged = true;
    StatusBarData charging = data_with(12, false, 0);
    charging.power.is_charging = true;
    // The bar starts from build(): charge 47, USB shown and sound on at volume 0.5.
    const Case cases[] = {
        {"charge", StatusBarUpdateEventPowerChargeAmount, data_with(30, false, 0), "30", false,
         true, true},
        {"full shows 100", StatusBarUpdateEventPowerChargeAmount, full, "100", false, true, true},
        {"charging alone", StatusBarUpdateEventPowerChargingState, charging, "100", true, true,
         true},
        {"volume 0", StatusBarUpdateEventAudioVolume, data_with(5, false, 0), "100", true, true,
         false},
        {"volume 0.01", StatusBarUpdateEventAudioVolume, data_with(5, false, 0.01f), "100", true,
         true, true},
        {"all at once",
         StatusBarUpdateEventAnyPower | StatusBarUpdateEventAudioVolume |
             StatusBarUpdateEventUsbConnectionState,
         data_with(7, false, 0), "7", false, false, false},
    };
    for(const Case& c : cases) {
        apply(c.events, c.data);
        locked([&] {
            EXPECT_STREQ(charge_text(), c.charge) << c.what;
            // The level bar's value must equal the number shown in the label, such as 30 for "30".
            EXPECT_EQ(lv_bar_get_value(battery()->charge_level_bar), std::atoi(c.charge)) << c.what;
            EXPECT_EQ(shown(battery()->is_charging_state_image), c.charging) << c.what;
            EXPECT_EQ(shown(&bar_.usb_status_indicator->base.obj), c.usb) << c.what;
            EXPECT_EQ(shown(bar_.audio_status_indicator->sound_on_image), c.sound_on) << c.what;
            // The two sound images are always opposite: exactly one of them is shown.
            EXPECT_NE(shown(bar_.audio_status_indicator->sound_off_image), c.sound_on) << c.what;
        });
    }
}

// The charging mark is drawn for the golden image; the error state then swaps the level bar for
// the error image, and clearing the error swaps them back.
TEST_F(StatusBarTest, TheBatteryShowsItsChargingAndErrorMarks) {
    build(data_with(80, false, 1));
    StatusBarData charging = data_with(80, false, 1);
    charging.power.is_charging = true;
    apply(StatusBarUpdateEventPowerChargingState, charging);
    show_frames();
    expect_golden(GuiDisplayIdBack, "status_bar_charging");

    locked([&] {
        battery_status_indicator_set_error_state(battery(), true);
        EXPECT_FALSE(shown(battery()->charge_level_bar));
        EXPECT_TRUE(shown(battery()->is_error_state_image));
        battery_status_indicator_set_error_state(battery(), false);
        EXPECT_TRUE(shown(battery()->charge_level_bar));
        EXPECT_FALSE(shown(battery()->is_error_state_image));
        EXPECT_STREQ(lv_obj_get_class(&battery()->base.obj)->name,
                     "widget-battery-status-indicator");
    });
}

// The warning is allocated on the system layer before the bar exists; the bar must still end up
// beneath it.
TEST_F(StatusBarTest, TheBarStaysBeneathAWarningShownBeforeIt) {
    Widget* warning = nullptr;
    locked([&] { warning = widget_alloc(root(GuiLayerIdSystem, GuiDisplayIdBack)); });
    build(data_with(80, false, 1));
    locked([&] {
        // The column is the parent of the BLE icon; a lower child index is drawn earlier in LVGL,
        // so it lies beneath the warning.
        lv_obj_t* column = lv_obj_get_parent(&bar_.ble_status_indicator->base.obj);
        EXPECT_LT(lv_obj_get_index(column), lv_obj_get_index(&warning->obj));
        widget_free(warning);
    });
}

// Each call must stop in tovi_check with that message: a charge above 100, or a null widget or
// parent.
TEST_F(StatusBarTest, MisuseStops) {
    build(data_with(80, false, 1));
    // Wrapped in locked() because this call reaches a real widget, unlike the null cases below.
    EXPECT_CRASH(locked([&] { battery_status_indicator_set_charge_amount(battery(), 101); }),
                 "tovi_check failed");
    EXPECT_CRASH(ble_status_indicator_alloc(nullptr), "tovi_check failed");
    EXPECT_CRASH(wifi_status_indicator_alloc(nullptr), "tovi_check failed");
    EXPECT_CRASH(audio_status_indicator_alloc(nullptr), "tovi_check failed");
    EXPECT_CRASH(usb_status_indicator_alloc(nullptr), "tovi_check failed");
    EXPECT_CRASH(battery_status_indicator_alloc(nullptr), "tovi_check failed");
    EXPECT_CRASH(audio_status_indicator_set_volume(nullptr, 1), "tovi_check failed");
    EXPECT_CRASH(usb_status_indicator_set_connection_state(nullptr, true), "tovi_check failed");
    EXPECT_CRASH(battery_status_indicator_get_base(nullptr), "tovi_check failed");
    EXPECT_CRASH(battery_status_indicator_set_charge_amount(nullptr, 1), "tovi_check failed");
    EXPECT_CRASH(battery_status_indicator_set_charging_state(nullptr, true), "tovi_check failed");
    EXPECT_CRASH(battery_status_indicator_set_error_state(nullptr, true), "tovi_check failed");
}

}  // namespace
