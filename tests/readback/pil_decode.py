"""Decodes each BMP named on the command line with Pillow and writes its
pixels as raw RGBA bytes beside it (name + ".pil.rgba"). Exits non-zero,
naming the file, when Pillow cannot read one."""
import sys

from PIL import Image

for path in sys.argv[1:]:
    try:
        with Image.open(path) as image:
            image.load()
            if image.format != "BMP":
                raise ValueError("read as " + str(image.format))
            rgba = image.convert("RGBA")
            with open(path + ".pil.rgba", "wb") as out:
                out.write(rgba.tobytes())
    except Exception as error:  # report which file, and why
        print("%s: %s" % (path, error), file=sys.stderr)
        sys.exit(1)
