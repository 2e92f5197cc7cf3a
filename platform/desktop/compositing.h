#pragma once

// Whether the desktop blends windows' transparent pixels over what lies below them. An X11 session does
// only while a compositing manager holds the _NET_WM_CM_S<screen> selection; elsewhere (Wayland, the
// offscreen platform) windows are always composited.
bool TDIsCompositing();
