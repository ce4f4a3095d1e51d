#!/usr/bin/env python3
"""Checks the built LV2 bundle with the LV2 tools that hosts rely on.

    lv2_bundle_test.py BUNDLE IDENTITY_JSON

- lv2ls lists exactly our https URI (identity.json's, as all the names here);
- lv2info shows the name, the analyser class, the author's real e-mail and homepage,
  one audio input and one audio output and no preset;
- sord_validate finds no error in the bundle checked together with the LV2
  schemas (the specification bundles in the system's LV2 folders);
- a copy carrying JUCE's original ui.ttl statements is reported by
  sord_validate, so the validator really reads the schemas.

Each tool sees a private LV2_PATH holding the bundle and the schema bundles
only, so nothing installed elsewhere on the machine can answer for it.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

from harness import identity
from harness.checks import CheckList

SYSTEM_LV2_DIRS = ["/usr/lib/lv2", "/usr/share/lv2", "/usr/local/lib/lv2"]

checks = CheckList()
check = checks.check


def schema_bundles():
    """The specification bundles (lv2-dev): their manifest declares an
    lv2:Specification or an owl:Ontology, where a plugin's declares plugins."""
    found = []
    for folder in SYSTEM_LV2_DIRS:
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            manifest = os.path.join(folder, name, "manifest.ttl")
            if name.endswith(".lv2") and os.path.isfile(manifest):
                with open(manifest, encoding="utf-8") as f:
                    text = f.read()
                if "lv2:Specification" in text or "owl:Ontology" in text:
                    found.append(os.path.join(folder, name))
    return found


def ttl_files(bundle):
    return sorted(os.path.join(bundle, f) for f in os.listdir(bundle) if f.endswith(".ttl"))


def run(command, env=None):
    result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=120)
    return result.returncode, result.stdout + result.stderr


def validate(bundle, schemas):
    files = [f for s in schemas for f in ttl_files(s)] + ttl_files(bundle)
    code, output = run(["sord_validate", "-l"] + files)
    match = re.search(r"Found (\d+) errors", output)
    errors = int(match.group(1)) if match else -1
    return code, errors, output


def field(info, name):
    match = re.search(r"^[ \t]*" + re.escape(name) + r":[ \t]*(.*)$", info, re.MULTILINE)
    return match.group(1).strip() if match else None


def presets(info):
    """The lines lv2info prints under "Presets:", one per preset, up to the
    blank line that ends the list (a preset without a label is a line of
    spaces)."""
    lines = info.split("\n")
    start = next(i for i, line in enumerate(lines) if line.strip().startswith("Presets:"))
    listed = []
    for line in lines[start + 1:]:
        if line == "":
            break
        listed.append(line)
    return listed


def ports(info):
    """Each port of lv2info's listing as (symbol, list of type URIs)."""
    found = []
    for block in re.split(r"\n\s*Port \d+:\n", info)[1:]:
        types = re.findall(r"(http://lv2plug\.in/ns/\S+#\w+Port)\b", block.split("Symbol:")[0])
        symbol = field(block, "Symbol")
        found.append((symbol, types))
    return found


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2

    bundle, identity_path = sys.argv[1:]
    built = identity.load(identity_path)
    uri = built.lv2_uri
    schemas = schema_bundles()
    check(any(os.path.basename(s) == "core.lv2" for s in schemas), "the LV2 core specification is installed")

    with tempfile.TemporaryDirectory(prefix="orvanta-lv2-") as root:
        lv2_path = os.path.join(root, "lv2")
        os.mkdir(lv2_path)
        own = os.path.join(lv2_path, os.path.basename(bundle))
        shutil.copytree(bundle, own)
        for s in schemas:
            os.symlink(s, os.path.join(lv2_path, os.path.basename(s)))
        env = dict(os.environ, LV2_PATH=lv2_path)

        # =====================================================================
        code, listing = run(["lv2ls"], env)
        check(code == 0 and listing.split() == [uri], "lv2ls lists exactly " + uri + ": " + listing.strip())

        code, info = run(["lv2info", uri], env)
        check(code == 0, "lv2info knows the plugin")
        print(info)
        check(field(info, "Name") == built.product_name, "name is %s: %s" % (built.product_name, field(info, "Name")))
        check(field(info, "Class") == "Analyser Plugin", "class is Analyser Plugin: %s" % field(info, "Class"))
        check(field(info, "Author Email") == "mailto:" + built.email, "author e-mail: %s" % field(info, "Author Email"))
        check(field(info, "Author Homepage") == built.url, "author homepage: %s" % field(info, "Author Homepage"))
        check(presets(info) == [], "no preset is listed: %r" % presets(info))

        audio = [(s, t) for s, t in ports(info) if any(x.endswith("#AudioPort") for x in t)]
        inputs = [s for s, t in audio if any(x.endswith("#InputPort") for x in t)]
        outputs = [s for s, t in audio if any(x.endswith("#OutputPort") for x in t)]
        check(inputs == ["audio_in_1"] and outputs == ["audio_out_1"],
              "one audio input and one audio output: %s / %s" % (inputs, outputs))

        # =====================================================================
        code, errors, output = validate(own, schemas)
        check(code == 0 and errors == 0, "sord_validate finds no error in the bundle (%d)" % errors)
        if errors != 0:
            print(output)

        # JUCE's own ui.ttl statements, put back into a copy: the validator
        # must see them.
        damaged = os.path.join(root, "damaged", os.path.basename(bundle))
        shutil.copytree(own, damaged)
        ui = os.path.join(damaged, "ui.ttl")
        with open(ui, encoding="utf-8") as f:
            text = f.read()
        juce_text = text.replace("\t\topts:interface ,\n\t\tui:resize ;\n",
                                 "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;\n")
        check(juce_text != text, "the copy carries JUCE's extension data list")
        with open(ui, "w", encoding="utf-8") as f:
            f.write(juce_text)

        code, errors, output = validate(damaged, schemas)
        check(code != 0 and errors == 1 and "noUserResize" in output,
              "sord_validate reports ui:noUserResize as extension data (%d errors)" % errors)

    return checks.status()


if __name__ == "__main__":
    sys.exit(main())
