SELECT -A + B * C / D % 2, ~ E FROM T
