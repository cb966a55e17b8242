select /* a /* opens no comment inside one */ a -- tail
from t
