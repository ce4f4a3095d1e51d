"""Who the program and the plugins say they are, read from the identity.json
that the build writes from what it gives JUCE: the version, the product's
and the maker's names, the maker's web site and e-mail, and the plugins' ids."""

import json


class Identity:
    def __init__(self, data):
        self.version = data["version"]
        self.product_name = data["productName"]
        self.vendor = data["vendor"]
        self.url = data["url"]
        self.email = data["email"]
        self.lv2_uri = data["lv2Uri"]
        self.vst3_class_id = data["vst3ClassId"]
        self.vst3_category = data["vst3Category"]

    @property
    def version_numbers(self):
        """The version as integers: "1.2.3" is (1, 2, 3)."""
        return tuple(int(part) for part in self.version.split("."))


def load(path):
    with open(path) as f:
        return Identity(json.load(f))
