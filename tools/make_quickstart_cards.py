#!/usr/bin/env python3
"""Writes the built-in Quick Start prompts under resources/quickstart: each card
a prompt file with a fixed uuid and an 800 x 450 picture painted here (a sky,
a sun and a ground band), stored as a PNG data URL. Standard library only."""
import base64, json, os, struct, sys, zlib

W, H = 800, 450

def png(rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))

def scene(sky, ground, sun_x, horizon):
    rows = []
    for y in range(H):
        row = []
        for x in range(W):
            if y < horizon:
                t = y / horizon
                c = [int(s + (255 - s) * 0.35 * t) for s in sky]
                if (x - sun_x) ** 2 + (y - 120) ** 2 < 55 ** 2:
                    c = [250, 214, 110]
            else:
                t = (y - horizon) / (H - horizon)
                c = [int(g * (1 - 0.45 * t)) for g in ground]
            row += c
        rows.append(row)
    return "data:image/png;base64," + base64.b64encode(png(rows)).decode()

CARDS = [
    ("Landscapes", "harbour_at_dawn", "Harbour at dawn", "Boats on still water in the first light",
     "A quiet harbour at dawn, fishing boats on still water, soft mist, first warm light over the hills",
     "5b0f3c64-1d2e-4a51-9a0e-3c1f7f3a0001", (70, 120, 190), (40, 90, 60), 560, 280),
    ("Landscapes", "desert_dunes", "Desert dunes", "Long shadows on rippled sand",
     "Rolling desert dunes in late afternoon, long shadows, rippled sand, clear sky, wide angle",
     "5b0f3c64-1d2e-4a51-9a0e-3c1f7f3a0002", (230, 160, 95), (205, 150, 90), 180, 250),
    ("Portraits", "studio_light", "Studio light", "Soft key light on a dark backdrop",
     "Studio portrait with a soft key light from the left, dark backdrop, gentle rim light, 85 mm lens",
     "5b0f3c64-1d2e-4a51-9a0e-3c1f7f3a0003", (60, 50, 85), (120, 62, 60), 330, 300),
    ("Illustration", "paper_cut_city", "Paper-cut city", "Layered paper skyline at night",
     "A city skyline made of layered paper cut-outs at night, warm windows, deep blue sky, soft shadows",
     "5b0f3c64-1d2e-4a51-9a0e-3c1f7f3a0004", (30, 45, 100), (70, 60, 110), 640, 310),
]

def main(root):
    for category, stem, name, description, text, uuid, sky, ground, sun, horizon in CARDS:
        folder = os.path.join(root, category)
        os.makedirs(folder, exist_ok=True)
        document = {
            "category": category, "formatVersion": "2.8", "images": [], "name": name, "text": text,
            "titleDescription": description, "titlePicture": scene(sky, ground, sun, horizon), "uuid": uuid,
            "variants": [{"enabled": True, "label": "A", "text": text, "aspectRatioW": 16, "aspectRatioH": 9}],
        }
        with open(os.path.join(folder, stem + ".json"), "w") as f:
            json.dump(document, f, indent=4, sort_keys=True)

if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "quickstart"))
