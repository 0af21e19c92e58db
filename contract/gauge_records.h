/* The contract between the panel host and a gauge module.
 *
 * Every record the two sides exchange is declared here once. Fields say who
 * writes them: "module" fields are static data compiled into the gauge,
 * "host" fields belong to the host, are zero in the module's data and are
 * written by the host at run time.
 *
 * The 32-bit Windows build is the real boundary; its layout is checked at
 * the end of this file. The native build uses the same declarations with
 * native pointer widths and is only ever paired with our own host.
 *
 * Host-owned fields that the gauges never read are laid out by us; the
 * choices are marked "host-owned (our layout)" and are fixed from here on.
 */
#ifndef GAUGE_RECORDS_H
#define GAUGE_RECORDS_H

#include <stddef.h>
#include <stdint.h>

/* One calling convention for every callback that crosses the boundary. */
#if defined(_WIN32) && !defined(_WIN64)
#define GAUGE_CALL __stdcall
#else
#define GAUGE_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GAUGEHDR GAUGEHDR;
typedef struct ELEMENT_HEADER ELEMENT_HEADER;
typedef struct MOUSERECT MOUSERECT;
typedef struct MODULE_VAR MODULE_VAR;

/* Service ids the host passes to a gauge's service callback. */
enum {
    PANEL_SERVICE_PRE_INSTALL = 2,
    PANEL_SERVICE_PRE_INITIALIZE = 4,
    PANEL_SERVICE_PRE_UPDATE = 6,
    PANEL_SERVICE_PRE_DRAW = 10,
    PANEL_SERVICE_PRE_KILL = 12
};

enum { GAUGE_MODULE_ID = 0x13, GAUGE_LINK_VERSION = 0x800, GAUGE_HEADER_VERSION = 800 };
enum { IMPORT_ID_PANELS = 0x0F };

/* Element kinds, the first value of every element. Kind 3 does not occur. */
enum {
    ELEMENT_TYPE_STATIC_IMAGE = 0,
    ELEMENT_TYPE_NEEDLE = 1,
    ELEMENT_TYPE_STRING = 2,
    ELEMENT_TYPE_ICON = 4,
    ELEMENT_TYPE_MOVING_IMAGE = 5,
    ELEMENT_TYPE_SPRITE = 6
};

/* Draw flags. Only the hide bit has a meaning the gauges rely on. */
#define DRAW_FLAGS_PLAIN 0x83u
#define DRAW_FLAGS_FILTERED 0x4083u
#define DRAW_FLAG_HIDDEN 0x40000000u

/* Mouse record kinds, cursors and click flags. */
enum {
    MOUSE_RECORD_END_OF_LIST = 0,
    MOUSE_RECORD_PARENT = 1,
    MOUSE_RECORD_CHILD = 2,
    MOUSE_RECORD_END_OF_PARENT = 3,
    MOUSE_RECORD_TOOLTIP = 4
};
enum { CURSOR_NONE = -1, CURSOR_UP_ARROW = 1, CURSOR_DOWN_ARROW = 2, CURSOR_HAND = 5 };
#define MOUSE_LEFT_SINGLE 0x20000000u

/* Type the collective publishes its named word with. */
enum { NAMED_VAR_TYPE_WORD32 = 19 };

typedef struct PIXPOINT {
    int32_t x; /* gauge pixels, origin at the dial face's top-left corner */
    int32_t y;
} PIXPOINT;

typedef struct PIXBOX {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
} PIXBOX;

/* A host variable the module reads. The module declares the token, the host
 * fills the value. Token 0 means no variable. */
struct MODULE_VAR {
    int32_t token;      /* module: the host's variable number */
    uint32_t host_kind; /* host-owned (our layout): zero */
    double value;       /* host: the current value after a refresh */
    void* host_slot;    /* host-owned (our layout): zero */
};

/* One point of a needle's calibration table: for this value the needle
 * points from its position towards this pixel. */
typedef struct NONLINEARITY {
    PIXPOINT pixel;       /* module */
    double value;         /* module; values rise strictly along the table */
    int32_t host_degrees; /* host-owned (our layout): zero */
} NONLINEARITY;

/* The element's failure list: only the all-zero terminating record. */
typedef struct FAILURE_RECORD {
    int32_t failure_key;
    int32_t action;
} FAILURE_RECORD;

/* Called by the host before each draw; returns the element's value for this
 * draw (needle value, icon frame, strip or sprite axis value). */
typedef double(GAUGE_CALL* element_value_callback)(ELEMENT_HEADER* element);

/* Called by the host for every panel service; returns nothing. */
typedef void(GAUGE_CALL* gauge_service_callback)(GAUGEHDR* gauge, int32_t service_id, uint32_t extra);

/* Called by the host on a left click inside the handler's area; returns 0. */
typedef int32_t(GAUGE_CALL* mouse_handler)(PIXPOINT* click_position, uint32_t mouse_flags);

typedef void(GAUGE_CALL* module_routine)(void);

/* The values every element carries first, in this order. */
struct ELEMENT_HEADER {
    int32_t kind;                  /* module: ELEMENT_TYPE_* */
    int32_t bitmap_id;             /* module: multiple of 0x100; -1 for a string */
    PIXPOINT position;             /* module: top-left corner, or a needle's pivot on the gauge */
    PIXPOINT pivot;                /* module: needle pivot in its bitmap, sprite texture centre */
    GAUGEHDR* gauge;               /* module: the gauge header this element belongs to */
    ELEMENT_HEADER** next_list;    /* module: {next element, null}, or null at the chain's end */
    FAILURE_RECORD* failure_list;  /* module: one all-zero record */
    uint32_t draw_flags;           /* module; gauge code may set/clear DRAW_FLAG_HIDDEN */
    uint32_t draw_flags2;          /* host-owned: the second flags word, zero */
    void* host_reserved[1];        /* host-owned (our layout): zero */
};

typedef struct ELEMENT_STATIC_IMAGE {
    ELEMENT_HEADER header;
} ELEMENT_STATIC_IMAGE;

typedef struct ELEMENT_NEEDLE {
    ELEMENT_HEADER header;
    MODULE_VAR source;                /* module token; host refreshes before the callback */
    NONLINEARITY* calibration;        /* module: the needle's own table */
    int32_t calibration_count;        /* module: 2 to 11 */
    element_value_callback callback;  /* module: always present */
} ELEMENT_NEEDLE;

typedef struct ELEMENT_ICON {
    ELEMENT_HEADER header;
    MODULE_VAR source;                /* module: 0 in every icon of the system */
    int32_t mode;                     /* module: 3 */
    int32_t icon_count;               /* module: frame i is bitmap_id + i */
    element_value_callback callback;  /* module: returns the frame, 0 to icon_count - 1 */
} ELEMENT_ICON;

enum { STRING_FONT_FACE_SIZE = 32, STRING_LAYOUT_WORD = 0x4240 };

typedef struct ELEMENT_STRING {
    ELEMENT_HEADER header;
    MODULE_VAR source[3];               /* module tokens; only the first drives the text */
    int32_t box_width;                  /* module: the box's size in gauge pixels */
    int32_t box_height;
    uint32_t text_colour;               /* module: 0xRRGGBB */
    uint32_t background_colour;
    uint32_t highlight_colour;
    char font_face[STRING_FONT_FACE_SIZE]; /* module: "Arial" */
    int32_t font_weight;                /* module: 700 bold or 500 medium */
    int32_t charset;                    /* module: 1 */
    uint32_t layout;                    /* module: STRING_LAYOUT_WORD */
    element_value_callback formatter;   /* module: writes text_buffer, returns 0.0 */
    char* text_buffer;                  /* host: where the formatter writes its text */
    uint32_t text_buffer_size;          /* host: bytes available, terminator included */
} ELEMENT_STRING;

typedef struct ELEMENT_MOVING_IMAGE {
    ELEMENT_HEADER header;
    MODULE_VAR source_x;
    double min_x;                       /* module: value placing the strip's left edge at the window's */
    double max_x;
    MODULE_VAR source_y;
    double min_y;                       /* module: value placing the strip's top edge at the window's */
    double max_y;
    element_value_callback callback_x;  /* module: always present */
    element_value_callback callback_y;
} ELEMENT_MOVING_IMAGE;

typedef struct ELEMENT_SPRITE {
    ELEMENT_HEADER header;
    MODULE_VAR source_x;
    double scale_x;
    MODULE_VAR source_y;
    double scale_y;
    MODULE_VAR source_rotation;
    double scale_rotation;
    float texture_scale_x;               /* module: 1.0 */
    float texture_scale_y;
    element_value_callback callback_x;   /* module: all three present */
    element_value_callback callback_y;
    element_value_callback callback_rotation;
} ELEMENT_SPRITE;

/* An entry of a tooltip's argument list; the lists of this system are
 * empty, that is a single all-zero record. */
typedef struct MOUSE_TOOLTIP_ARG {
    int32_t kind;
    int32_t token;
    const char* format;
} MOUSE_TOOLTIP_ARG;

/* One record of a mouse list. All records share this size and order; the
 * list ends at the record of kind MOUSE_RECORD_END_OF_LIST. */
struct MOUSERECT {
    int32_t record_kind;  /* module: MOUSE_RECORD_* */
    PIXBOX box;           /* module: (0, 0, 0, 0) on a child area means the whole gauge */
    int32_t cursor;       /* module: CURSOR_* */
    int32_t help_id;      /* module: 0 */
    uint32_t click_flags; /* module: MOUSE_LEFT_SINGLE on child areas */
    uint32_t key_event;   /* module: 0, the handler sends any event itself */
    union {
        mouse_handler handler;    /* child area */
        const char* tooltip_text; /* tooltip record */
    } action;
    const MOUSE_TOOLTIP_ARG* tooltip_args; /* tooltip record: the empty argument list */
};

/* The gauge header: one per module, static data of the module. */
struct GAUGEHDR {
    int32_t header_version;                 /* module: 800 */
    const char* gauge_name;                 /* module */
    ELEMENT_HEADER** element_list;          /* module: one entry, the root; no terminator */
    gauge_service_callback service_callback;/* module */
    uint32_t user_data;                     /* module: 0 */
    const char* parameters;                 /* module: null */
    const char* usage;                      /* module: null */
    int32_t reserved;                       /* module: 0 */
    MOUSERECT* mouse_list;                  /* module: at least the empty list */
    uint32_t size_x_mm;                     /* module: 100 */
    uint32_t size_y_mm;                     /* module: 0, not given */
    float offset_x;                         /* module: 0 */
    float offset_y;                         /* module: 0 */
    int32_t position_x;                     /* module: 0 */
    int32_t position_y;                     /* module: 0 */
    void* host_reserved[4];                 /* host-owned (our layout): zero */
};

/* The host's panel table. The module calls only the four operations; every
 * other slot is the host's and the module never touches it. */
typedef int32_t(GAUGE_CALL* trigger_key_event_op)(uint32_t key_event, uint32_t value);
typedef int32_t(GAUGE_CALL* register_var_by_name_op)(void* word, int32_t var_type, const char* name);
typedef void(GAUGE_CALL* lookup_var_op)(MODULE_VAR* variable);
typedef int32_t(GAUGE_CALL* unregister_var_by_name_op)(const char* name);

typedef struct GAUGE_PANEL_TABLE {
    void* host_entries_low[36];                    /* host-owned: 0x00 to 0x8c */
    trigger_key_event_op trigger_key_event;        /* 0x90 */
    register_var_by_name_op register_var_by_name;  /* 0x94 */
    void* host_entries_mid[2];                     /* host-owned: 0x98, 0x9c */
    lookup_var_op lookup_var;                      /* 0xa0 */
    unregister_var_by_name_op unregister_var_by_name; /* 0xa4 */
    void* host_entries_high[8];                    /* host-owned (our layout) */
} GAUGE_PANEL_TABLE;

typedef struct IMPORT_ENTRY {
    int32_t id;                 /* IMPORT_ID_PANELS, or 0 at the end */
    GAUGE_PANEL_TABLE* panels;  /* host writes its panel table here; null in the file */
} IMPORT_ENTRY;

typedef struct GAUGE_IMPORT_TABLE {
    IMPORT_ENTRY panels;
    IMPORT_ENTRY end;
} GAUGE_IMPORT_TABLE;

/* The record the host reads first. */
typedef struct GAUGE_LINKAGE {
    int32_t module_id;          /* GAUGE_MODULE_ID */
    module_routine module_init;   /* does nothing */
    module_routine module_deinit; /* does nothing */
    uint32_t reserved[2];       /* 0 and 0 */
    int32_t link_version;       /* GAUGE_LINK_VERSION */
    GAUGEHDR* gauge_headers[2]; /* the one gauge header, then null */
} GAUGE_LINKAGE;

#ifdef __cplusplus
}
#endif

/* The 32-bit layout is what a real host reads; a failure here means a
 * module and a host would disagree about where a field lies. */
#if defined(_WIN32) && !defined(_WIN64)
#ifdef __cplusplus
#define GAUGE_STATIC_ASSERT static_assert
#else
#define GAUGE_STATIC_ASSERT _Static_assert
#endif
GAUGE_STATIC_ASSERT(sizeof(void*) == 4, "the boundary is 32-bit");
GAUGE_STATIC_ASSERT(sizeof(double) == 8, "values are 64-bit floats");
GAUGE_STATIC_ASSERT(sizeof(int32_t) == 4, "tokens are 32-bit");
GAUGE_STATIC_ASSERT(offsetof(GAUGE_PANEL_TABLE, trigger_key_event) == 0x90, "trigger_key_event at 0x90");
GAUGE_STATIC_ASSERT(offsetof(GAUGE_PANEL_TABLE, register_var_by_name) == 0x94, "register_var_by_name at 0x94");
GAUGE_STATIC_ASSERT(offsetof(GAUGE_PANEL_TABLE, lookup_var) == 0xa0, "lookup_var at 0xa0");
GAUGE_STATIC_ASSERT(offsetof(GAUGE_PANEL_TABLE, unregister_var_by_name) == 0xa4, "unregister_var_by_name at 0xa4");
GAUGE_STATIC_ASSERT(offsetof(MODULE_VAR, token) == 0 && offsetof(MODULE_VAR, value) == 8, "MODULE_VAR layout");
GAUGE_STATIC_ASSERT(sizeof(MODULE_VAR) == 24, "MODULE_VAR size");
GAUGE_STATIC_ASSERT(offsetof(NONLINEARITY, value) == 8 && sizeof(NONLINEARITY) == 24, "NONLINEARITY layout");
GAUGE_STATIC_ASSERT(sizeof(FAILURE_RECORD) == 8, "FAILURE_RECORD size");
GAUGE_STATIC_ASSERT(sizeof(IMPORT_ENTRY) == 8 && sizeof(GAUGE_IMPORT_TABLE) == 16, "import table layout");
GAUGE_STATIC_ASSERT(offsetof(GAUGE_LINKAGE, link_version) == 20 && offsetof(GAUGE_LINKAGE, gauge_headers) == 24,
                    "linkage layout");
GAUGE_STATIC_ASSERT(sizeof(GAUGE_LINKAGE) == 32, "linkage size");
GAUGE_STATIC_ASSERT(offsetof(GAUGEHDR, gauge_name) == 4 && offsetof(GAUGEHDR, element_list) == 8 &&
                        offsetof(GAUGEHDR, service_callback) == 12 && offsetof(GAUGEHDR, mouse_list) == 32 &&
                        offsetof(GAUGEHDR, size_x_mm) == 36,
                    "gauge header layout");
GAUGE_STATIC_ASSERT(sizeof(GAUGEHDR) == 76, "gauge header size");
GAUGE_STATIC_ASSERT(offsetof(ELEMENT_HEADER, position) == 8 && offsetof(ELEMENT_HEADER, pivot) == 16 &&
                        offsetof(ELEMENT_HEADER, gauge) == 24 && offsetof(ELEMENT_HEADER, next_list) == 28 &&
                        offsetof(ELEMENT_HEADER, failure_list) == 32 && offsetof(ELEMENT_HEADER, draw_flags) == 36,
                    "element header layout");
GAUGE_STATIC_ASSERT(sizeof(ELEMENT_HEADER) == 48, "element header size");
GAUGE_STATIC_ASSERT(offsetof(ELEMENT_NEEDLE, source) == 48 && offsetof(ELEMENT_NEEDLE, calibration) == 72 &&
                        offsetof(ELEMENT_NEEDLE, callback) == 80,
                    "needle layout");
GAUGE_STATIC_ASSERT(offsetof(ELEMENT_ICON, mode) == 72 && offsetof(ELEMENT_ICON, icon_count) == 76 &&
                        offsetof(ELEMENT_ICON, callback) == 80,
                    "icon layout");
GAUGE_STATIC_ASSERT(offsetof(ELEMENT_STRING, box_width) == 120 && offsetof(ELEMENT_STRING, font_face) == 140 &&
                        offsetof(ELEMENT_STRING, formatter) == 184 && offsetof(ELEMENT_STRING, text_buffer) == 188,
                    "string layout");
GAUGE_STATIC_ASSERT(offsetof(ELEMENT_MOVING_IMAGE, min_x) == 72 && offsetof(ELEMENT_MOVING_IMAGE, source_y) == 88 &&
                        offsetof(ELEMENT_MOVING_IMAGE, min_y) == 112 && offsetof(ELEMENT_MOVING_IMAGE, callback_x) == 128,
                    "moving image layout");
GAUGE_STATIC_ASSERT(offsetof(ELEMENT_SPRITE, scale_x) == 72 && offsetof(ELEMENT_SPRITE, scale_rotation) == 136 &&
                        offsetof(ELEMENT_SPRITE, texture_scale_x) == 144 && offsetof(ELEMENT_SPRITE, callback_x) == 152,
                    "sprite layout");
GAUGE_STATIC_ASSERT(sizeof(MOUSERECT) == 44 && offsetof(MOUSERECT, action) == 36, "mouse record layout");
#endif

#endif
