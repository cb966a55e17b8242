;;select * from t;;
