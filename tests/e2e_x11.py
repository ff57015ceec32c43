"""The end-to-end tests' dot counter, by the name the package's picture test imports it."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "e2e"))
from pictures import PINK, components  # noqa: E402,F401
