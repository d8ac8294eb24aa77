# Installation and packaging (placeholder).
