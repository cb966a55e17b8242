select 1abc, 0b101, 0x1F, 0X1F, 0b12, 1e5x, 1.5y, 12e, 1$ from t
