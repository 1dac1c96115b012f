/*
 * Keeps a run's options in globals; settings_start returns them to their initial values, clearing
 * the direct spec through direct_spec_clear.
 */
#include "settings/settings.h"

uint16_t run_mode = run_list;
int16_t output_kind = output_files;
int16_t narrow_list = 0;
int16_t no_wait = 0;
int16_t hold_image = 0;
direct_member_spec direct_spec;

void settings_start()
{
    run_mode = run_list;
    output_kind = output_files;
    narrow_list = 0;
    no_wait = 0;
    hold_image = 0;
    direct_spec_clear();
}

void direct_spec_clear()
{
    direct_spec = direct_member_spec{};
}

void direct_spec_numbers_clear()
{
    // Set one by one, because assigning a fresh spec would also empty the name.
    direct_spec.header_offset = -1;
    direct_spec.data_offset = -1;
    direct_spec.original_size = -1;
    direct_spec.number = -1;
}
