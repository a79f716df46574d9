// What the program asks of the page: the functions of the page's JavaScript (page.js), each
// described there. Only the web backend's own files include this header.
#pragma once

#include <cstdint>

extern "C" {

// Sleeps until divesim_wake_program() or `timeout_ms` (when not negative) has passed; the page's
// one asynchronous call, through which the program yields the browser's thread.
void divesim_sleep_until_woken(double timeout_ms);
void divesim_wake_program();

// Hands the rectangle of columns left to right - 1 and rows top to bottom - 1 of the 320 x 200
// RGBA picture at `rgba` to the canvas.
void divesim_paint_rect(const std::uint8_t* rgba, int left, int top, int right, int bottom);
// The page around the picture in the border colour.
void divesim_paint_border(int red, int green, int blue);

// The controls' size as a column and as a bar, each as width, height and the height of the part
// that always shows (page.js says how).
void divesim_measure_controls(int* out, int page_width);
void divesim_place_page(int x, int y, int width, int height, int beside, int controls_x,
                        int controls_y, int controls_width, int controls_height);
int divesim_page_width();
int divesim_page_height();
void divesim_toggle_full_screen();
void divesim_show_page_state(int state, const char* text);

// The replay area beside the picture while a replay is steered (`shown` 0 hides it): the note
// ("paused at tick 12 of 300"), the band's lines (LF between them), and the timeline at
// `position` of `last_position` with the captions' ticks (commas between them).
void divesim_show_replay(int shown, const char* note, const char* band, double position,
                         double last_position, const char* caption_ticks);
// The position the replay's timeline was moved to since the last call, or -1.
double divesim_take_replay_jump();
void divesim_show_note(const char* text);
// Takes the message that says `text` away, if one does.
void divesim_drop_note(const char* text);
// Puts `text` in the live region, to be said now (the spoken screen keeps the pace).
void divesim_say(const char* text);
// Whether one of the page's controls has the keyboard's focus, and giving it back to the page.
int divesim_control_has_focus();
void divesim_release_focus();
void divesim_install_focus_handling();
// Has the Lessons control list the site's lessons (lessons/index.json) when it is opened.
void divesim_install_lessons();
// Has the Units control kept for the visit and the Report dialog's buttons work.
void divesim_install_report();
void divesim_offer_kept_dives(int offered);
void divesim_download_text(const char* text, int size, const char* file_name, const char* type);
// Offers a file written in pieces: the page calls `next_piece` once a task, which hands the piece
// over through divesim_add_download_piece and answers 1 while more follow, 0 after the last and
// -1 when the file is given up.
void divesim_download_in_pieces(int (*next_piece)(), const char* file_name, const char* type);
void divesim_add_download_piece(const char* bytes, int size);
// The units the page's Units control has chosen for Data, Plot and Report: 1 metric, 0 feet.
int divesim_metric_units();
// Shows the report (Markdown) in the page's Report dialog.
void divesim_show_report(const char* markdown);
void divesim_share_address(const char* fragment, const char* left_out, const char* note,
                           const char* copied_note);
int divesim_address_fragment_size();
void divesim_copy_address_fragment(char* out, int capacity);
int divesim_take_new_address();

void divesim_install_log_loading(int largest_size);
// Keeps the dive in progress (its key log, empty for none) in the tab's session storage.
void divesim_keep_dive_in_session(const char* text);
void divesim_fetch_key_log(const char* path, int largest_size);
int divesim_waiting_log_size();
// 1 when the waiting log file was chosen under Compare with…, 0 when it is to replay.
int divesim_waiting_log_compares();
// The Compare with… dialog: installed once (its largest file), then opened with the name of the
// lesson that the dive so far names as its partner ('' for none).
void divesim_install_compare(int largest_size);
void divesim_show_compare(const char* partner);
void divesim_take_waiting_log(char* bytes, char* name, int name_capacity);
void divesim_ask_caption(const char* heading);
int divesim_caption_text_size();
void divesim_copy_caption_text(char* out, int capacity);
void divesim_answer_caption(const char* fault);
}
