// SPDX-License-Identifier: GPL-3.0-or-later
// A launcher as a Wayland desktop has one: a window of its own, and once the compositor
// has made it the active one, an xdg-activation token asked for on its behalf, printed on
// a line for the program it launches. It then stays (its window keeps the focus until
// the compositor gives it to another) and prints "active" / "inactive" as that changes,
// for SECONDS (its argument), or else until its standard input closes.
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

static struct wl_compositor *compositor;
static struct wl_shm *shm;
static struct wl_seat *seat;
static struct xdg_wm_base *wm_base;
static struct xdg_activation_v1 *activation;
static struct wl_surface *surface;
static uint32_t key_serial;
static int have_serial, active = -1, asked, configured;

static void registry_global(void *data, struct wl_registry *registry, uint32_t name, const char *iface,
                            uint32_t version)
{
    (void)data;
    (void)version;
    if (!strcmp(iface, wl_compositor_interface.name))
        compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    else if (!strcmp(iface, wl_shm_interface.name))
        shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (!strcmp(iface, wl_seat_interface.name) && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (!strcmp(iface, xdg_wm_base_interface.name))
        wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
    else if (!strcmp(iface, xdg_activation_v1_interface.name))
        activation = wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
}

static void registry_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {registry_global, registry_remove};

static void ping(void *data, struct xdg_wm_base *base, uint32_t serial)
{
    (void)data;
    xdg_wm_base_pong(base, serial);
}

static const struct xdg_wm_base_listener wm_base_listener = {ping};

static void key_enter(void *data, struct wl_keyboard *k, uint32_t serial, struct wl_surface *s, struct wl_array *keys)
{
    (void)data;
    (void)k;
    (void)s;
    (void)keys;
    key_serial = serial;
    have_serial = 1;
}

static void key_keymap(void *d, struct wl_keyboard *k, uint32_t f, int32_t fd, uint32_t size)
{
    (void)d;
    (void)k;
    (void)f;
    (void)size;
    close(fd);
}
static void key_leave(void *d, struct wl_keyboard *k, uint32_t serial, struct wl_surface *s)
{
    (void)d;
    (void)k;
    (void)serial;
    (void)s;
}
static void key_key(void *d, struct wl_keyboard *k, uint32_t serial, uint32_t t, uint32_t key, uint32_t state)
{
    (void)d;
    (void)k;
    (void)t;
    (void)key;
    (void)state;
    key_serial = serial;
    have_serial = 1;
}
static void key_mods(void *d, struct wl_keyboard *k, uint32_t serial, uint32_t a, uint32_t b, uint32_t c, uint32_t g)
{
    (void)d;
    (void)k;
    (void)serial;
    (void)a;
    (void)b;
    (void)c;
    (void)g;
}

// Bound at version 1: neither repeat_info nor configure_bounds below ever comes.
static const struct wl_keyboard_listener keyboard_listener = {
    .keymap = key_keymap, .enter = key_enter, .leave = key_leave, .key = key_key, .modifiers = key_mods};

static void seat_caps(void *data, struct wl_seat *s, uint32_t caps)
{
    static struct wl_keyboard *keyboard;
    (void)data;
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !keyboard) {
        keyboard = wl_seat_get_keyboard(s);
        wl_keyboard_add_listener(keyboard, &keyboard_listener, NULL);
    }
}

static void seat_name(void *data, struct wl_seat *s, const char *name)
{
    (void)data;
    (void)s;
    (void)name;
}

static const struct wl_seat_listener seat_listener = {seat_caps, seat_name};

static void token_done(void *data, struct xdg_activation_token_v1 *token, const char *text)
{
    (void)data;
    printf("token %s\n", text);
    fflush(stdout);
    xdg_activation_token_v1_destroy(token);
}

static const struct xdg_activation_token_v1_listener token_listener = {token_done};

static void ask_token(void)
{
    struct xdg_activation_token_v1 *token = xdg_activation_v1_get_activation_token(activation);
    xdg_activation_token_v1_add_listener(token, &token_listener, NULL);
    xdg_activation_token_v1_set_surface(token, surface);
    if (have_serial)
        xdg_activation_token_v1_set_serial(token, key_serial, seat);
    xdg_activation_token_v1_set_app_id(token, "kestrun");
    xdg_activation_token_v1_commit(token);
    asked = 1;
}

static void toplevel_configure(void *data, struct xdg_toplevel *t, int32_t w, int32_t h, struct wl_array *states)
{
    (void)data;
    (void)t;
    (void)w;
    (void)h;
    int now = 0;
    const uint32_t *state;
    wl_array_for_each(state, states) if (*state == XDG_TOPLEVEL_STATE_ACTIVATED) now = 1;
    if (now != active) {
        active = now;
        printf("%s\n", now ? "active" : "inactive");
        fflush(stdout);
    }
}

static void toplevel_close(void *data, struct xdg_toplevel *t)
{
    (void)data;
    (void)t;
}

static const struct xdg_toplevel_listener toplevel_listener = {.configure = toplevel_configure,
                                                               .close = toplevel_close};

static struct wl_buffer *make_buffer(int w, int h)
{
    const int stride = w * 4, size = stride * h;
    char name[] = "/tmp/wl_token-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0 || ftruncate(fd, size) != 0)
        exit(1);
    unlink(name);
    void *pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED)
        exit(1);
    memset(pixels, 0x80, size);
    struct wl_shm_pool *pool = wl_shm_create_pool(shm, fd, size);
    struct wl_buffer *buffer = wl_shm_pool_create_buffer(pool, 0, w, h, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

static void surface_configure(void *data, struct xdg_surface *s, uint32_t serial)
{
    (void)data;
    xdg_surface_ack_configure(s, serial);
    if (!configured) {
        configured = 1;
        wl_surface_attach(surface, make_buffer(400, 300), 0, 0);
        wl_surface_damage(surface, 0, 0, 400, 300);
    }
    wl_surface_commit(surface);
}

static const struct xdg_surface_listener surface_listener = {surface_configure};

int main(int argc, char **argv)
{
    const int stay_ms = argc > 1 ? atoi(argv[1]) * 1000 : -1;
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "wl_token: no Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!compositor || !shm || !wm_base || !activation || !seat) {
        fprintf(stderr, "wl_token: the compositor lacks a global (xdg_activation_v1: %s)\n", activation ? "yes" : "no");
        return 1;
    }
    xdg_wm_base_add_listener(wm_base, &wm_base_listener, NULL);
    wl_seat_add_listener(seat, &seat_listener, NULL);
    surface = wl_compositor_create_surface(compositor);
    struct xdg_surface *xs = xdg_wm_base_get_xdg_surface(wm_base, surface);
    xdg_surface_add_listener(xs, &surface_listener, NULL);
    struct xdg_toplevel *top = xdg_surface_get_toplevel(xs);
    xdg_toplevel_add_listener(top, &toplevel_listener, NULL);
    xdg_toplevel_set_title(top, "token-helper");
    xdg_toplevel_set_app_id(top, "token-helper");
    wl_surface_commit(surface);

    struct pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {0, POLLIN, 0}};
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (1) {
        if (active == 1 && !asked)
            ask_token();
        wl_display_flush(display);
        int wait = -1;
        if (stay_ms >= 0) {
            clock_gettime(CLOCK_MONOTONIC, &now);
            wait = stay_ms - (int)((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000);
            if (wait <= 0)
                return 0;
        }
        if (poll(fds, stay_ms >= 0 ? 1 : 2, wait) < 0)
            return 1;
        if (fds[1].revents) {
            char buf[64];
            if (read(0, buf, sizeof buf) <= 0)
                return 0;
        }
        if (fds[0].revents & POLLIN) {
            if (wl_display_dispatch(display) < 0)
                return 1;
        } else if (fds[0].revents) {
            return 1;
        }
    }
}
